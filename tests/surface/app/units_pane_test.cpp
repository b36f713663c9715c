// The units pane: scrolling and its limits, what is drawn where, and where
// clicks, drags and keys go.
#include "surface/app/units_pane.h"

#include <gtest/gtest.h>

#include <functional>

#include "surface/skin/image_ids.h"
#include "tests/surface/app/app_fakes.h"

namespace quadrel::test {
namespace {

using app::ScrollAction;
using app::UnitClick;
using surface::Surface;
using S = units::UnitStatus;

// The fixture is itself the PaneModel the pane reads, so tests change statuses and panels directly
// and then call unitsChanged or repaintChanged to make the pane notice; the two vectors are kept
// in step by hand.
class PaneFixture : public ::testing::Test, public app::PaneModel {
protected:
    void SetUp() override {
        // Only three picture numbers load; every other number yields no picture, and the second
        // callback ignores whatever text it is given.
        skin.load(
            [](int number) -> std::optional<Surface> {
                // The pictures carry their number in the red channel, so a
                // composed pane tells which picture each pixel came from.
                const auto mark = static_cast<std::uint8_t>(number - 200);
                switch (number) {
                case surface::image::kBgReserved:
                case surface::image::kBgDisconnected: {
                    Surface s(396, 630, surface::rgb(mark, 0, 0));
                    // Row 0 of each background varies its green channel with x, so the columns of
                    // these pictures differ from one another.
                    for (int x = 0; x < 396; ++x) s.setPixel(x, 0, surface::rgb(mark, static_cast<std::uint8_t>(x), 0));
                    return s;
                }
                // At 250 wide this picture is narrower than the 252-wide shrunk slot, which the
                // shrunk-view test checks.
                case surface::image::kGreySmallUnit: return Surface(250, 530, surface::rgb(mark, 0, 0));
                default: return std::nullopt;
                }
            },
            [](const std::string&) {});
        pane.setSkin(&skin);
    }

    // Each unit gets a status and a FakePanel built with its index, the pane's current view and
    // the shared log; unitsChanged then makes the pane take the new count.
    void addUnits(int n, S status = S::Available) {
        for (int i = 0; i < n; ++i) {
            statuses.push_back(status);
            panels.push_back(std::make_unique<FakePanel>(static_cast<int>(panels.size()), pane.view(), log));
        }
        pane.unitsChanged();
    }

    // PaneModel
    std::size_t unitCount() const override { return statuses.size(); }
    S unitStatus(std::size_t i) const override { return statuses[i]; }
    // Past the end of panels this returns null, which the drag test relies on after clearing
    // panels.
    app::PaneUnit* unit(std::size_t i) override { return i < panels.size() ? panels[i].get() : nullptr; }
    void reconnect(std::size_t i) override { log.add("reconnect " + std::to_string(i)); }
    void remove(std::size_t i) override { log.add("remove " + std::to_string(i)); }
    // Collects, in order, the units the pane asked the model to draw as disconnected.
    void drawingDisconnected(std::size_t i) override { drawnDisconnected.push_back(i); }

    FakePanel::Log log;
    std::vector<S> statuses;
    std::vector<std::unique_ptr<FakePanel>> panels;
    std::vector<std::size_t> drawnDisconnected;
    surface::SkinImages skin;
    FakeWindow window;
    // Declared after the vectors, skin and window, so those already exist when the pane is
    // constructed from *this and window.
    app::UnitsPane pane{*this, window};
};

// ---- scrolling ----

TEST_F(PaneFixture, ScrollingStaysWithinZeroAndTotalMinusVisible) {
    addUnits(3);         // T = 1188
    pane.setWidth(500);  // limit 688
    struct Step {
        ScrollAction action;
        int thumb;
        int expected;
        bool moved;
    };
    // Traced: a line step moves 1 and a page 50 (0, 1, 51), the thumb jumps straight to its value,
    // and every result is clamped into 0 to 688; scroll returns true only when the position
    // actually changed.
    const Step steps[] = {
        {ScrollAction::LineLeft, 0, 0, false},  // left from 0 stays at 0
        {ScrollAction::PageLeft, 0, 0, false},
        {ScrollAction::LineRight, 0, 1, true},
        {ScrollAction::PageRight, 0, 51, true},
        {ScrollAction::Thumb, 680, 680, true},
        {ScrollAction::PageRight, 0, 688, true},  // a page never passes T - V
        {ScrollAction::PageRight, 0, 688, false},
        {ScrollAction::LineRight, 0, 688, false},
        {ScrollAction::Thumb, 5000, 688, false},
        {ScrollAction::Thumb, -30, 0, true},
    };
    for (const Step& s : steps) {
        // Repaint count before the step, so each step checks that only a changed position
        // repaints.
        const int repaints = window.repaints;
        EXPECT_EQ(pane.scroll(s.action, s.thumb), s.moved) << static_cast<int>(s.action) << " " << s.thumb;
        EXPECT_EQ(pane.scrollPosition(), s.expected);
        EXPECT_EQ(window.repaints > repaints, s.moved) << "repainted only when S changed";
    }
}

TEST_F(PaneFixture, ScrollBarPageIsVisiblePlusTwoAndMaximumIsTotal) {
    addUnits(4);
    pane.setWidth(700);
    (void)pane.scroll(ScrollAction::Thumb, 300);
    // Four units total 1584 and the pane shows 700: the bar's page is 702, its maximum the total
    // 1584, its position 300, and its last field 1584 - 700 = 884, the scroll limit.
    EXPECT_EQ(pane.scrollBar(), (app::ScrollBarState{702, 4 * 396, 300, 4 * 396 - 700}));
}

TEST_F(PaneFixture, WideningThePaneOrLosingUnitsPullsTheScrollPositionBack) {
    addUnits(3);
    pane.setWidth(400);
    (void)pane.scroll(ScrollAction::Thumb, 700);
    // Three units (1188) in a 400 pane allow 700 (limit 788); at width 1000 the limit drops to 188
    // and the position is pulled down to it.
    pane.setWidth(1000);
    EXPECT_EQ(pane.scrollPosition(), 188);
    statuses.pop_back();
    panels.pop_back();
    pane.unitsChanged();
    // Two units total 792, less than the 1000 shown, so the limit and the position both become 0.
    EXPECT_EQ(pane.scrollPosition(), 0);
}

TEST_F(PaneFixture, NoUnitsMeansNoRangeAndNothingDrawn) {
    pane.setWidth(800);
    // With an empty row the limit is 0, not the negative 0 - 800.
    EXPECT_EQ(pane.scrollLimit(), 0);
    EXPECT_FALSE(pane.scroll(ScrollAction::PageRight));
    EXPECT_TRUE(pane.pieces().empty());
    // The press lands on no unit, so nothing reaches the log.
    pane.leftButtonDown(10, 10, 10, 10);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PaneFixture, SwitchingViewKeepsTheFirstVisibleUnitFirst) {
    addUnits(5);
    pane.setWidth(400);
    (void)pane.scroll(ScrollAction::Thumb, 2 * 396 + 100);  // inside unit 2
    // Position 892 lies in unit 2 (792 to 1187); after the switch the position becomes unit 2's
    // start in 252-wide slots, 504, dropping the 100 it was into the unit.
    pane.setView(app::kShrunkView);
    EXPECT_EQ(pane.scrollPosition(), 2 * 252);
    EXPECT_EQ(pane.totalWidth(), 5 * 252);
}

// ---- painting ----

TEST_F(PaneFixture, PiecesStartAtTheInnerOffsetAndFillThePane) {
    addUnits(3);
    pane.setWidth(600);
    (void)pane.scroll(ScrollAction::Thumb, 300);
    // Width 600 at position 300: unit 0 shows its columns 300 to 395 (96 wide) at 0, unit 1 all
    // 396 at 96, and unit 2 its first 108 at 492; the last field of each piece is the unit index.
    const auto pieces = pane.pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (app::PanePiece{&panels[0]->backBuffer(), 300, 0, 96, 630, 0, 0}));
    EXPECT_EQ(pieces[1], (app::PanePiece{&panels[1]->backBuffer(), 0, 0, 396, 630, 96, 1}));
    EXPECT_EQ(pieces[2], (app::PanePiece{&panels[2]->backBuffer(), 0, 0, 600 - 96 - 396, 630, 492, 2}));
    // At the end of the row the last unit ends the pieces.
    (void)pane.scroll(ScrollAction::Thumb, pane.scrollLimit());
    // At the limit 1188 - 600 = 588 the first visible column is unit 1's column 192, so unit 1
    // gives 204 columns at 0 and unit 2 its full 396 at 204, ending exactly at 600.
    const auto last = pane.pieces();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].destX + last[1].width, 600);
    EXPECT_EQ(last[1].sourceX + last[1].width, 396);
}

TEST_F(PaneFixture, UnitsThatAreNotConnectedAreDrawnFromTheirPictures) {
    // status: 100 live, 90 reserved, 99 and 97 disconnected, 101 live (demo unit)
    statuses = {S::Available, S::Reserved, S::NotResponding, S::NoIdentify, S::Placeholder};
    // Panels are pushed by hand because addUnits gives every new unit the same status.
    for (int i = 0; i < 5; ++i) panels.push_back(std::make_unique<FakePanel>(i, pane.view(), log));
    pane.unitsChanged();
    // At 5 * 396 every unit is wholly visible at position 0, so x = unit * 396 + 200 samples
    // inside each unit.
    pane.setWidth(5 * 396);
    const Surface shown = pane.compose();
    auto redAt = [&](int unit) { return surface::red(shown.pixel(unit * 396 + 200, 300)); };
    EXPECT_EQ(redAt(0), 10);  // FakePanel fill
    // Pictures carry their number minus 200 in red (see SetUp); the Placeholder unit shows its
    // panel just like the Available one.
    EXPECT_EQ(redAt(1), surface::image::kBgReserved - 200);
    EXPECT_EQ(redAt(2), surface::image::kBgDisconnected - 200);
    EXPECT_EQ(redAt(3), surface::image::kBgDisconnected - 200);
    EXPECT_EQ(redAt(4), 10);
    // Only the two disconnected statuses are reported; the Reserved unit is drawn from its picture
    // without a report.
    EXPECT_EQ(drawnDisconnected, (std::vector<std::size_t>{2, 3}));
}

TEST_F(PaneFixture, ShrunkUnitsUseTheSmallPictureAndTheMiddleOfTheReservedOne) {
    statuses = {S::Reserved, S::NotResponding};
    // The view is set before the panels are made, so each FakePanel is built with the shrunk view.
    pane.setView(app::kShrunkView);
    for (int i = 0; i < 2; ++i) panels.push_back(std::make_unique<FakePanel>(i, pane.view(), log));
    pane.unitsChanged();
    pane.setWidth(2 * 252);
    const auto pieces = pane.pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].source, skin.image(surface::image::kBgReserved));
    // The 396-wide reserved picture is cut to its middle 252 columns, starting at (396 - 252) / 2
    // = 72.
    EXPECT_EQ(pieces[0].sourceX, (396 - 252) / 2);
    EXPECT_EQ(pieces[0].width, 252);
    EXPECT_EQ(pieces[0].height, 531);
    EXPECT_EQ(pieces[1].source, skin.image(surface::image::kGreySmallUnit));
    EXPECT_EQ(pieces[1].width, 250);  // the picture is narrower than the slot
    EXPECT_EQ(pieces[1].height, 530);
    // The disconnected unit's picture starts at the second slot, 252, though it covers only 250 of
    // it.
    EXPECT_EQ(pieces[1].destX, 252);
}

// ---- repainting after a poll ----

TEST_F(PaneFixture, APollRepaintsOnlyWhatThePanelsDrewWhereItIsOnScreen) {
    addUnits(3);
    pane.setWidth(600);
    // Unit 0 from 300 on at 0, unit 1 at 96, the first 108 of unit 2 at 492.
    (void)pane.scroll(ScrollAction::Thumb, 300);
    // The first poll repaints the whole pane once; whole is that count, and no case below may add
    // to it.
    pane.repaintChanged();
    const int whole = window.repaints;
    Surface screen = pane.compose();
    const struct {
        const char* what;
        int unit;
        surface::Rect drawn;
        std::vector<surface::Rect> repainted;
    } cases[] = {
        {"in sight", 0, {310, 40, 320, 50}, {{10, 40, 20, 50}}},
        {"scrolled out of sight", 0, {100, 40, 120, 50}, {}},
        {"half in sight", 0, {290, 0, 310, 5}, {{0, 0, 10, 5}}},
        {"a whole row", 1, {0, 600, 396, 630}, {{96, 600, 492, 630}}},
        {"cut where the pane ends", 2, {100, 10, 120, 20}, {{592, 10, 600, 20}}},
        {"past the pane's end", 2, {200, 10, 220, 20}, {}},
    };
    // Each case fills with a new red value, so every fill differs from what the panel held before.
    std::uint8_t ink = 100;
    for (const auto& k : cases) {
        window.areas.clear();
        panels[static_cast<std::size_t>(k.unit)]->buffer().fill(k.drawn, surface::rgb(ink++, 200, 0));
        pane.repaintChanged();
        // Traced: unit 0 at 310..320 maps to 10..20 (minus 300); 100..120 lies left of the scroll;
        // 290..310 is cut to 0..10; unit 1's full row shifts by 96; unit 2's 100..120 starts at
        // 492 + 100 = 592 and is cut at 600; its 200 would start at 692, off the pane.
        EXPECT_EQ(window.areas, k.repainted) << k.what;
        EXPECT_EQ(window.repaints, whole) << k.what << ": not the whole pane";
        // What was repainted is all that changed on screen.
        const Surface now = pane.compose();
        // Copying only the repainted areas from the new picture onto the old one must give the new
        // picture, so nothing changed outside the areas and nothing inside was missed.
        for (const surface::Rect& a : window.areas)
            surface::copy(screen, a.left, a.top, now, a.left, a.top, a.width(), a.height());
        EXPECT_EQ(screen, now) << k.what;
    }
    // Nothing drawn since: nothing repainted.
    window.areas.clear();
    // With no new drawing since the last poll, the poll repaints nothing.
    pane.repaintChanged();
    EXPECT_TRUE(window.areas.empty());
    EXPECT_EQ(window.repaints, whole);
}

// Every change alters the layout, so the poll that follows repaints the whole pane once and
// reports no areas, swallowing the 5 by 5 area panel 0 drew.
TEST_F(PaneFixture, APollAfterTheLayoutChangedRepaintsTheWholePaneOnce) {
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a unit drawn disconnected now", [this] { statuses[1] = S::NotResponding; }},
        {"a unit reserved now", [this] { statuses[0] = S::Reserved; }},
        {"a wider pane", [this] { pane.setWidth(700); }},
        {"a unit gone", [this] {
             statuses.pop_back();
             panels.pop_back();
             pane.unitsChanged();
         }},
    };
    for (const auto& k : cases) {
        // Each case starts from two fresh Available units and a settled poll, so before counts
        // everything up to this case's own repaint.
        statuses.clear();
        panels.clear();
        addUnits(2);
        pane.setWidth(600);
        pane.repaintChanged();
        const int before = window.repaints;
        panels[0]->buffer().fill({0, 0, 5, 5}, surface::kWhite);
        drawnDisconnected.clear();
        window.areas.clear();
        k.change();
        pane.repaintChanged();
        EXPECT_EQ(window.repaints, before + 1) << k.what;
        EXPECT_TRUE(window.areas.empty()) << k.what;
        EXPECT_TRUE(drawnDisconnected.empty()) << k.what << ": only drawing tells the model";
        // A second poll with nothing new must not repaint again.
        pane.repaintChanged();
        EXPECT_EQ(window.repaints, before + 1) << k.what << ": once";
    }
    // Scrolling repaints the whole pane itself; the next poll has nothing to add.
    addUnits(1);
    pane.repaintChanged();
    const int before = window.repaints;
    // The last case left one unit; with two, a total of 792 in a 600 pane gives a limit of 192, so
    // a line step really moves.
    ASSERT_TRUE(pane.scroll(ScrollAction::LineRight));
    pane.repaintChanged();
    EXPECT_EQ(window.repaints, before + 1);
    EXPECT_TRUE(window.areas.empty());
}

// ---- clicks, drags, keys ----

TEST_F(PaneFixture, AClickGoesToTheUnitUnderTheCursorInItsOwnCoordinates) {
    addUnits(3);
    pane.setWidth(500);
    (void)pane.scroll(ScrollAction::Thumb, 350);
    // Pane x maps to row x + 350 and the unit gets row x minus its start (396 per unit), so 410 is
    // unit 1 at 14; y passes through unchanged.
    pane.leftButtonDown(60, 120, 0, 0);  // 410: unit 1 at 14
    pane.leftButtonDown(20, 7, 0, 0);    // 370: unit 0 at 370
    pane.leftButtonDown(480, 0, 0, 0);   // 830: unit 2 at 38
    EXPECT_EQ(log.calls, (std::vector<std::string>{"click 1 14,120", "click 0 370,7", "click 2 38,0"}));
    // 1350 is past the row's end at 3 * 396 = 1188.
    EXPECT_EQ(pane.unitAt(1000), std::nullopt);  // 1350: past the last unit
}

// The pane commits a selected box only when the next click goes to a different unit, and does so
// before passing that click on.
TEST_F(PaneFixture, ABoxLeftSelectedInTheUnitUsedBeforeIsCommittedFirst) {
    addUnits(2);
    pane.setWidth(800);
    pane.leftButtonDown(10, 10, 0, 0);
    panels[0]->selected = true;  // the click selected a box of unit 0
    pane.leftButtonDown(20, 10, 0, 0);  // same unit: its own business
    EXPECT_TRUE(panels[0]->selected);
    // At width 800 and position 0, x 400 is unit 1 at 4.
    pane.leftButtonDown(400, 10, 0, 0);  // another unit
    EXPECT_EQ(log.calls, (std::vector<std::string>{"click 0 10,10", "click 0 20,10", "commit 0",
                                                   "click 1 4,10"}));
}

// Drag offsets are measured from the press's screen point (1420, 700), not from the last move:
// 1500, 600 gives 80, -100. A move with the button up still reaches the unit, marked up, and ends
// the drag.
TEST_F(PaneFixture, AKnobDragCapturesTheMouseAndMeasuresFromThePressPoint) {
    addUnits(2);
    pane.setWidth(800);
    panels[1]->clickResult = UnitClick::KnobPressed;
    // Pane x 420 is unit 1 at 24; the last two arguments are the press's screen position.
    pane.leftButtonDown(420, 300, 1420, 700);
    EXPECT_TRUE(pane.dragging());
    EXPECT_TRUE(window.captured);
    pane.mouseMove(1430, 690, true);
    pane.mouseMove(1500, 600, true);
    pane.mouseMove(1510, 610, false);  // released
    EXPECT_FALSE(pane.dragging());
    EXPECT_FALSE(window.captured);
    pane.mouseMove(1600, 610, true);  // after the drag: nothing
    EXPECT_EQ(log.calls, (std::vector<std::string>{"click 1 24,300", "drag 1 10,-10 down",
                                                   "drag 1 80,-100 down", "drag 1 90,-90 up"}));
}

TEST_F(PaneFixture, ADragWhoseUnitWentAwayEndsAtTheNextMove) {
    addUnits(1);
    pane.setWidth(400);
    panels[0]->clickResult = UnitClick::KnobPressed;
    pane.leftButtonDown(10, 300, 10, 300);
    // With panels empty unit() returns null, so the next move ends the drag and releases the
    // capture.
    panels.clear();  // rebuilt meanwhile, without telling the pane
    pane.mouseMove(50, 300, true);
    EXPECT_FALSE(pane.dragging());
    EXPECT_FALSE(window.captured);
}

TEST_F(PaneFixture, ReconnectAndRemoveAnswerOnlyOnDisconnectedOrReservedUnits) {
    struct Case {
        int view;
        S status;
        int x, y;
        const char* expected;  // nullptr: nothing
    };
    // Expanded view: the reconnect button includes x 120 and 179 but not 180, and a reserved unit
    // removes at 230; in the shrunk view a reserved unit's buttons sit 72 further left, matching
    // the 72 columns cut from each side of its picture.
    const Case cases[] = {
        {app::kExpandedView, S::NotResponding, 120, 270, "reconnect 0"},
        {app::kExpandedView, S::NoIdentify, 179, 282, "reconnect 0"},
        {app::kExpandedView, S::Reserved, 230, 270, "remove 0"},
        {app::kExpandedView, S::NotResponding, 180, 270, nullptr},  // right edge is outside
        {app::kExpandedView, S::NotResponding, 200, 275, nullptr},  // between the buttons
        {app::kExpandedView, S::Available, 120, 270, "click 0 120,270"},
        {app::kExpandedView, S::NotSet, 120, 270, nullptr},  // drawn disconnected, offers nothing
        {app::kShrunkView, S::NotResponding, 40, 200, "reconnect 0"},
        {app::kShrunkView, S::NotResponding, 40, 260, "remove 0"},
        {app::kShrunkView, S::Reserved, 120 - 72, 270, "reconnect 0"},
        {app::kShrunkView, S::Reserved, 230 - 72, 270, "remove 0"},
    };
    for (const Case& c : cases) {
        log.calls.clear();
        statuses = {c.status};
        panels.clear();
        // A fresh panel each case, built with the case's view; the pane then switches to that view
        // and relearns the single unit.
        panels.push_back(std::make_unique<FakePanel>(0, c.view, log));
        pane.setView(c.view);
        pane.unitsChanged();
        pane.setWidth(400);
        pane.leftButtonDown(c.x, c.y, 0, 0);
        const std::vector<std::string> want =
            c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(log.calls, want) << "view " << c.view << " status " << link::code(c.status) << " at " << c.x << "," << c.y;
    }
}

TEST_F(PaneFixture, KeysGoToTheFirstUnitWithASelectedBox) {
    addUnits(3);
    // With no selected box anywhere, keys and characters are not handled.
    EXPECT_FALSE(pane.key(surface::EditKey::Enter));
    EXPECT_FALSE(pane.character('a'));
    panels[2]->selected = true;
    // Unit 1 also has a selected box, but it is not live, so input skips it and goes to unit 2.
    statuses[1] = S::NotResponding;  // not live: never asked
    panels[1]->selected = true;
    EXPECT_TRUE(pane.character('x'));
    EXPECT_TRUE(pane.key(surface::EditKey::Backspace));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"char 2 x", "key 2"}));
}

TEST_F(PaneFixture, TheCaretIsShownWhereItsUnitIsOnScreen) {
    addUnits(3);
    pane.setWidth(500);
    (void)pane.scroll(ScrollAction::Thumb, 100);
    // The caret belongs to unit 1 and is 1 wide and 10 high, as the rect below shows; its position
    // is in the unit's own coordinates.
    pane.createCaret(1, 1, 10);
    pane.setCaretPosition(1, 40, 33);
    EXPECT_EQ(pane.caretRect(), std::nullopt);  // not shown yet
    pane.showCaret(1);
    // Unit 1 starts at 396 - 100 = 296 on screen, so unit-local 40 shows at 336, and the rect runs
    // from 33 down to 43.
    EXPECT_EQ(pane.caretRect(), (surface::Rect{396 - 100 + 40, 33, 396 - 100 + 41, 43}));
    (void)pane.scroll(ScrollAction::LineRight);
    // One line step moves the caret one column left.
    EXPECT_EQ(pane.caretRect()->left, 396 - 101 + 40);
    pane.destroyCaret(0);  // not unit 0's caret
    EXPECT_TRUE(pane.caretRect().has_value());
    pane.destroyCaret(1);
    EXPECT_EQ(pane.caretRect(), std::nullopt);
}

}  // namespace
}  // namespace quadrel::test
