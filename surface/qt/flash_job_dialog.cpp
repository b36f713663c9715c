#include "surface/qt/flash_job_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "maintenance/job_texts.h"

namespace quadrel::qt {

namespace {

constexpr int kTextWidth = 380;

QString text(const std::string& s) { return QString::fromStdString(s); }

QGroupBox* progressBox(const char* caption, QLabel*& label, QProgressBar*& bar, QWidget* parent) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    auto* layout = new QVBoxLayout(box);
    label = new QLabel(box);
    label->setMinimumWidth(kTextWidth);
    bar = new QProgressBar(box);
    bar->setRange(0, 100);
    bar->setTextVisible(true);
    layout->addWidget(label);
    layout->addWidget(bar);
    return box;
}

}  // namespace

FlashJobDialog::FlashJobDialog(app::FlashDialog& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
    namespace texts = maintenance::texts;
    setWindowTitle(text(model_.title()));
    setObjectName(model_.selects() ? QStringLiteral("UpdateEmulationsDialog")
                                   : QStringLiteral("UpdateFirmwareDialog"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    unitBox_ = progressBox(texts::kUnitCaption, unitText_, unitBar_, this);
    overallBox_ = progressBox(texts::kOverallCaption, overallText_, overallBar_, this);
    layout->addWidget(unitBox_);
    layout->addWidget(overallBox_);

    auto* buttons = new QHBoxLayout;
    if (model_.selects()) {
        selectButton_ = new QPushButton(QString::fromLatin1(texts::kSelectEmulations), this);
        buttons->addWidget(selectButton_);
        connect(selectButton_, &QPushButton::clicked, this, [this] {
            model_.selectFile();
            refresh();
        });
    }
    buttons->addStretch(1);
    startButton_ = new QPushButton(this);
    cancelButton_ = new QPushButton(this);
    buttons->addWidget(startButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    cancelButton_->setDefault(true);

    connect(startButton_, &QPushButton::clicked, this, [this] {
        model_.start();
        refresh();
    });
    connect(cancelButton_, &QPushButton::clicked, this, &FlashJobDialog::cancelPressed);

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &FlashJobDialog::tick);
    timer_.start();
    refresh();
}

void FlashJobDialog::refresh() {
    const maintenance::ProgressView v = model_.view();
    unitText_->setText(text(v.unitText));
    overallText_->setText(text(v.overallText));
    unitBar_->setValue(v.unitPercent);
    overallBar_->setValue(v.overallPercent);
    startButton_->setText(text(v.startLabel));
    cancelButton_->setText(text(v.closeLabel));
    startButton_->setEnabled(v.startEnabled && !waiting_);
    if (selectButton_)
        selectButton_->setEnabled(!model_.running() && !waiting_ &&
                                  v.closeLabel != maintenance::texts::kClose);
    cancelButton_->setEnabled(!waiting_);
}

// A box the timer shows runs an event loop of its own, in which the timer
// goes on firing: those ticks only redraw.
void FlashJobDialog::tick() {
    // Closing: the job's questions are answered for the user and its closing
    // message comes once it has ended; meanwhile only the progress is drawn.
    if (!polling_ && !closing_) {
        polling_ = true;
        (void)model_.poll();
        polling_ = false;
    }
    refresh();
}

void FlashJobDialog::cancelPressed() {
    if (waiting_) return;
    if (model_.running()) {
        waiting_ = true;
        refresh();
        // The job's thread may be waiting on its stop question: the wait
        // keeps this thread's event loop going so that the box comes up
        // (through the timer or the wait itself) and can be answered.
        model_.cancelPressed([this] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            refresh();
        });
        waiting_ = false;
    }
    done(QDialog::Rejected);
}

// Escape is the Cancel button.
void FlashJobDialog::reject() { cancelPressed(); }

// The close box: the job is stopped without a question. The dialog stays
// up, its buttons disabled, and its progress drawn, until the job's thread
// has reached its stop: a unit whose flash is being changed is finished
// first, and the progress says so. Then the dialog goes and the job's
// closing message is shown.
void FlashJobDialog::closeEvent(QCloseEvent* event) {
    if (waiting_) {
        event->ignore();
        return;
    }
    event->accept();
    if (model_.running()) {
        waiting_ = true;
        closing_ = true;
        refresh();
        model_.closedWhileRunning([this] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            refresh();
        });
        closing_ = false;
        waiting_ = false;
    }
    done(QDialog::Rejected);
}

}  // namespace quadrel::qt
