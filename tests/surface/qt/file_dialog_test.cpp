// The program's file dialogs on screen: each one lists the existing files of
// its own type, whatever their names, and no other file, with the one filter
// entry it asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/emulation_file_dialogs.h"
#include "persist/files/settings_files.h"
#include "surface/qt/qt_shell.h"

namespace quadrel::test {
namespace {

// The files the dialog offers to choose, by name, sorted and joined by "|".
std::string listedFiles(const QFileDialog& dialog) {
    QStringList out;
    // Reads the widget-based dialog's internal list view by its object name; a native dialog has
    // no such child, so the result is empty and the comparison fails.
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return {};
    const QAbstractItemModel& model = *view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex index = model.index(row, 0, root);
        // A dialog may show files its filter rejects as disabled rows instead of hiding them, so
        // only enabled rows count as offered.
        if (model.flags(index) & Qt::ItemIsEnabled) out << index.data().toString();
    }
    // Sorting makes the result independent of the model's order, e.g. "OLD.VRU|session.vru" for
    // the unit dialogs.
    out.sort();
    return out.join(QLatin1Char('|')).toStdString();
}

// Runs `look` on the file dialog once it is up, then cancels it.
void whenDialogShown(const std::function<void(QFileDialog&)>& look) {
    // The timer fires inside the modal loop that chooseFile runs, so it can inspect the dialog
    // while the call is still blocked.
    QTimer::singleShot(10, [look] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog is not the active modal widget yet, so this re-arms another 10 ms timer, with
        // no limit on tries.
        if (!dialog) return whenDialogShown(look);
        look(*dialog);
        // Rejecting ends the modal loop, so chooseFile returns with nothing chosen.
        dialog->reject();
    });
}

TEST(QtFileDialogs, EachDialogListsTheFilesOfItsType) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The upper-case "OLD.VRU", the bare "vru" and "session.vru.txt" check that matching goes by
    // extension, whatever the case.
    for (const char* name : {"session.vrp", "session.vru", "OLD.VRU", "session.vrc", "session.vrb",
                             "session.vrm", "other.txt", "vru", "session.vru.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    }
    const std::string at = folder.path().toStdString();
    using maintenance::EmulationFileKind;
    struct Case {
        const char* what;
        units::FileDialog dialog;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"project save", persist::projectSaveDialog(at), "session.vrp"},
        {"project load", persist::projectLoadDialog(at), "session.vrp"},
        {"unit load", persist::unitLoadDialog(at), "OLD.VRU|session.vru"},
        {"unit save", persist::unitSaveDialog(at, "UNIT"), "OLD.VRU|session.vru"},
        {"channel load", persist::channelLoadDialog(at), "session.vrc"},
        {"channel save", persist::channelSaveDialog(at, "VOX"), "session.vrc"},
        {"backup open", maintenance::emulationOpenDialog(EmulationFileKind::Backup, units::Owner::None),
         "session.vrb"},
        {"single open", maintenance::emulationOpenDialog(EmulationFileKind::Single, units::Owner::None),
         "session.vrm"},
        {"backup save", maintenance::emulationBackupSaveDialog(at, units::Owner::None), "session.vrb"},
    };
    qt::QtShell shell;
    for (const Case& c : cases) {
        units::FileDialog dialog = c.dialog;
        dialog.initialFolder = at;  // the emulation open dialog has none of its own
        std::string listed;
        QStringList filters;
        bool shown = false;
        whenDialogShown([&](QFileDialog& d) {
            shown = true;
            (void)QTest::qWaitFor([&] { return listedFiles(d) == c.listed; }, 5000);
            listed = listedFiles(d);
            filters = d.nameFilters();
        });
        EXPECT_FALSE(shell.chooseFile(dialog).chosen) << c.what;
        // If this fails, the callback never ran, so the values read below are still empty.
        ASSERT_TRUE(shown) << c.what;
        EXPECT_EQ(listed, c.listed) << c.what;
        // Each dialog must offer exactly one filter entry, and the message lists all of them on
        // failure.
        EXPECT_EQ(filters.size(), 1) << c.what << ": " << filters.join(QStringLiteral(" | ")).toStdString();
    }
}

}  // namespace
}  // namespace quadrel::test
