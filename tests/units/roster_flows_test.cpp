// Start-up with the stored roster, Device Setup, and the recovery of a
// disconnected or reserved unit, with a scripted search and a scripted user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "tests/support/scripted_shell.h"
#include "units/device_setup.h"
#include "units/roster_flows.h"

namespace quadrel::units {
namespace {

UnitRecord unit(int n, UnitStatus status = UnitStatus::Available) {
    UnitRecord r;
    r.address = Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(10 + n));
    r.identifier = 0x51AD0000u + static_cast<std::uint32_t>(n);
    // The name carries three trailing spaces; the Device Setup name column is expected to show it
    // without them, as "QUADREL 4".
    r.setName("QUADREL " + std::to_string(n) + "   ");
    r.status = status;
    return r;
}

// Records what the flows asked of the application.
struct FakeHost final : RosterHost {
    // Stands in for the application's active table: the status and address-flag setters write
    // here, and applyActiveList overwrites it wholesale.
    std::vector<UnitRecord> table;
    // Must point at a roster before applyActiveList runs, since that method dereferences it
    // unchecked; the fixture and each case set it.
    const Roster* roster = nullptr;
    // Each host callback appends a short tag, so tests can compare the exact order of the stop,
    // disconnect, apply, relink and store steps.
    std::vector<std::string> calls;
    // When false, applyActiveList reports no change even if the list did change; the tests shown
    // leave it true.
    bool setChanges = true;

    std::size_t activeCount() const override { return table.size(); }
    const UnitRecord& activeRecord(std::size_t i) const override { return table[i]; }
    void setActiveStatus(std::size_t i, UnitStatus status) override { table[i].status = status; }
    void setActiveAddressUnknown(std::size_t i, bool unknown) override {
        table[i].addressUnknown = unknown ? 1 : 0;
    }
    // Copies the persistent active list whole, so a status set through setActiveStatus is replaced
    // by the roster's. It reports a change only on a different count or a different address at
    // some index: {u1, u2} becoming {u1} is a change, a renamed unit at the same address is not.
    bool applyActiveList() override {
        calls.push_back("apply");
        // Mirror the roster's active list, as the application does.
        std::vector<UnitRecord> next(roster->persistent().active.entries().begin(),
                                     roster->persistent().active.entries().end());
        bool changed = next.size() != table.size();
        for (std::size_t i = 0; !changed && i < next.size(); ++i)
            changed = next[i].address != table[i].address;
        table = next;
        return changed && setChanges;
    }
    void reapplyLinks() override { calls.push_back("relink"); }
    void stopPolling() override { calls.push_back("stop"); }
    void disconnectAll() override { calls.push_back("disconnect"); }
    void connectAll() override { calls.push_back("connect"); }
    void storeRosterAfterDeviceSetup() override { calls.push_back("store whole"); }
    void storeRosterAfterFirstRunAdd() override { calls.push_back("store"); }
    void resizeWindow() override { calls.push_back("resize"); }
};

// The finder always succeeds with the same captured list and, when a counter is given, bumps it
// once per search; the counter must outlive the finder.
UnitFinder finding(std::vector<UnitRecord> units, int* searches = nullptr) {
    return [units, searches](std::vector<UnitRecord>& found) {
        if (searches) ++*searches;
        found = units;
        return link::Status::Ok;
    };
}

class RosterFlows : public ::testing::Test {
protected:
    RosterFlows() { host.roster = &roster; }
    // Seeds both stored lists with the same units, copies them into the working block and marks
    // them saved, so changed() is false before the flow runs; the host table mirrors the list.
    void storeActive(std::vector<UnitRecord> units) {
        for (const auto& u : units) {
            (void)roster.persistent().available.append(u);
            (void)roster.persistent().active.append(u);
        }
        roster.resetWorking();
        roster.markSaved();
        host.table = units;
    }
    Roster roster;
    FakeHost host;
    test::ScriptedShell shell;
};

TEST_F(RosterFlows, StartUpMarksStoredUnitsNotFoundAtTheirAddress) {
    storeActive({unit(1), unit(2), unit(3)});
    // A non-zero first header word shows whether start-up keeps the header while it clears the
    // marker word before it.
    roster.persistent().header[0] = 7;
    UnitRecord moved = unit(2);
    // Unit 2 answers at .40 instead of .12, so start-up treats it as not found at its stored
    // address.
    moved.address = Ipv4Address::fromOctets(10, 77, 0, 40);
    startUpRoster(roster, host, finding({unit(1), moved}), shell);
    const auto& block = roster.persistent();
    EXPECT_EQ(block.available.records[0].addressUnknown, 0u);
    EXPECT_EQ(block.available.records[1].addressUnknown, 1u);  // found, but elsewhere
    EXPECT_EQ(block.available.records[2].addressUnknown, 1u);  // not found
    EXPECT_EQ(block.active.records[1].addressUnknown, 1u);
    EXPECT_EQ(block.active.records[2].addressUnknown, 1u);
    // The marker is what start-up clears; the six header words after it are
    // carried as they are.
    EXPECT_EQ(block.header[0], 7u);
    // The stored form begins with the marker word, which must read zero; the header follows from
    // byte 4.
    EXPECT_EQ(platform::loadLe32(roster.storedForm(), 0), 0u);
    // Start-up commits the flags, so the working block matches the persistent one.
    EXPECT_EQ(roster.working(), roster.persistent());
    EXPECT_TRUE(shell.shown.empty());
}

// A unit listed twice in the active list gets its flag in every entry, and an
// empty slot (a hole left in the stored lists) is no unit to look for.
TEST_F(RosterFlows, StartUpFlagsEveryActiveEntryOfAUnit) {
    // A record with a zero address is an empty slot; this one keeps unit 2's identifier, so the
    // check shows a hole is not matched by identifier.
    UnitRecord hole = unit(2);
    hole.address = Ipv4Address{};
    for (const auto& u : {unit(1), hole, unit(2)}) (void)roster.persistent().available.append(u);
    for (const auto& u : {unit(2), unit(1), unit(2)}) (void)roster.persistent().active.append(u);
    roster.resetWorking();
    // Only unit 1 answers, so both active entries of unit 2 are flagged and unit 1's is not.
    startUpRoster(roster, host, finding({unit(1)}), shell);
    const auto& active = roster.persistent().active;
    EXPECT_EQ(active.records[0].addressUnknown, 1u);
    EXPECT_EQ(active.records[1].addressUnknown, 0u);
    EXPECT_EQ(active.records[2].addressUnknown, 1u);
    EXPECT_EQ(roster.working(), roster.persistent());

    // Found where it was: no entry of it is flagged, whatever the hole says.
    Roster again;
    // Here the hole follows unit 2 in the available list; with unit 2 found at its address,
    // neither active entry is flagged.
    for (const auto& u : {unit(2), hole}) (void)again.persistent().available.append(u);
    for (const auto& u : {unit(2), unit(2)}) (void)again.persistent().active.append(u);
    again.resetWorking();
    startUpRoster(again, host, finding({unit(2)}), shell);
    EXPECT_EQ(again.persistent().active.records[0].addressUnknown, 0u);
    EXPECT_EQ(again.persistent().active.records[1].addressUnknown, 0u);
}

TEST_F(RosterFlows, StartUpWithoutUnitsOffersToAddEverythingFound) {
    struct Case {
        const char* what;
        Answer answer;
        std::vector<UnitRecord> found;
        std::size_t activeAfter;
        std::vector<std::string> captions;
    };
    const std::vector<Case> cases = {
        {"no", Answer::No, {unit(1)}, 0, {"Startup"}},
        {"yes, all free", Answer::Yes, {unit(1), unit(2)}, 2, {"Startup"}},
        {"yes, one reserved", Answer::Yes,
         {unit(1), unit(2, UnitStatus::Reserved), unit(3)}, 2, {"Startup", "Reserved Units"}},
    };
    // Each case gets its own roster, host and shell, so answers and calls from one case never
    // carry into the next.
    for (const Case& c : cases) {
        Roster r;
        FakeHost h;
        h.roster = &r;
        test::ScriptedShell s;
        s.answers = {c.answer};
        startUpRoster(r, h, finding(c.found), s);
        EXPECT_EQ(r.persistent().active.count, c.activeAfter) << c.what;
        EXPECT_EQ(s.captions(), c.captions) << c.what;
        EXPECT_EQ(s.shown[0].text, roster_text::kAddAllQuestion);
        EXPECT_EQ(s.shown[0].buttons, Buttons::YesNo);
        if (c.answer == Answer::Yes) {
            // Every found unit goes to the available list, reserved ones included; only the active
            // list skips them, giving 2 of 3 in the reserved case.
            EXPECT_EQ(r.persistent().available.count, c.found.size()) << c.what;
            // On Yes the host applies the list, stores it and resizes, in that order, and one wait
            // window is shown and hidden.
            EXPECT_EQ(h.calls, (std::vector<std::string>{"apply", "store", "resize"})) << c.what;
            EXPECT_EQ(s.waitWindows.size(), 1u);
            EXPECT_EQ(s.waitWindowsHidden, 1);
        } else {
            // Answering No leaves the host untouched.
            EXPECT_TRUE(h.calls.empty());
        }
    }
    // Discovery order is kept, the reserved unit skipped.
    Roster r;
    FakeHost h;
    h.roster = &r;
    test::ScriptedShell s;
    s.answers = {Answer::Yes};
    // Found order is 3, reserved 2, 1; the active list keeps 3 then 1.
    startUpRoster(r, h, finding({unit(3), unit(2, UnitStatus::Reserved), unit(1)}), s);
    ASSERT_EQ(r.persistent().active.count, 2u);
    EXPECT_EQ(r.persistent().active.records[0].identifier, unit(3).identifier);
    EXPECT_EQ(r.persistent().active.records[1].identifier, unit(1).identifier);
    // The second dialog, reporting the skipped reserved unit, is informational.
    EXPECT_EQ(s.shown[1].icon, Icon::Information);
}

TEST_F(RosterFlows, RemoveStopsEverythingAndRebuilds) {
    storeActive({unit(1), unit(2)});
    // Removing index 0 stops polling and drops every link before the list is reapplied and
    // relinked, leaving unit 2 alone in the active list.
    removeDisconnectedUnit(0, roster, host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop", "disconnect", "apply", "relink"}));
    ASSERT_EQ(roster.persistent().active.count, 1u);
    EXPECT_EQ(roster.persistent().active.records[0].identifier, unit(2).identifier);
}

TEST_F(RosterFlows, ReconnectReservedUnitTriesAgainWithoutAsking) {
    storeActive({unit(1)});
    host.table[0].status = UnitStatus::Reserved;
    host.table[0].addressUnknown = 1;
    // A reserved unit is retried by reapplying and relinking, with no dialog even though its
    // address is flagged unknown.
    reconnectUnit(0, roster, host, finding({}), shell);
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"apply", "relink"}));
}

TEST_F(RosterFlows, ReconnectDisconnectedUnitByAnswer) {
    struct Case {
        const char* what;
        Answer answer;
        std::vector<UnitRecord> found;
        std::vector<std::string> captions;
        std::vector<std::string> calls;
        int searches;
    };
    // The same unit answering at .44 instead of .11 counts as found at a new address.
    UnitRecord moved = unit(1);
    moved.address = Ipv4Address::fromOctets(10, 77, 0, 44);
    // Cancel does nothing; Try Again reapplies without searching; Continue searches once between
    // disconnecting and reconnecting all units, then reapplies only if the unit turned up.
    const std::vector<Case> cases = {
        {"cancel", Answer::Cancel, {unit(1)}, {"Unit Disconnected"}, {}, 0},
        {"try again", Answer::TryAgain, {}, {"Unit Disconnected"}, {"apply", "relink"}, 0},
        {"continue, same address", Answer::Continue, {unit(2), unit(1)},
         {"Unit Disconnected", "Unit Found at same address"},
         {"disconnect", "connect", "apply", "relink"}, 1},
        {"continue, new address", Answer::Continue, {moved},
         {"Unit Disconnected", "Unit Found at new address"},
         {"disconnect", "connect", "apply", "relink"}, 1},
        {"continue, not found", Answer::Continue, {unit(2)},
         {"Unit Disconnected", "Unit Not Found"}, {"disconnect", "connect"}, 1},
    };
    for (const Case& c : cases) {
        Roster r;
        FakeHost h;
        h.roster = &r;
        // Both stored units start flagged unknown in both lists, so Try Again can be seen clearing
        // only unit 1's flags.
        for (const auto& u : {unit(1), unit(3)}) {
            UnitRecord lost = u;
            lost.addressUnknown = 1;
            (void)r.persistent().available.append(lost);
            (void)r.persistent().active.append(lost);
        }
        r.resetWorking();
        // The host sees unit 1 as not responding while unit 3 is available.
        h.table = {unit(1, UnitStatus::NotResponding), unit(3)};
        test::ScriptedShell s;
        s.answers = {c.answer};
        int searches = 0;
        reconnectUnit(0, r, h, finding(c.found, &searches), s);
        EXPECT_EQ(s.captions(), c.captions) << c.what;
        EXPECT_EQ(h.calls, c.calls) << c.what;
        EXPECT_EQ(searches, c.searches) << c.what;
        EXPECT_EQ(s.shown[0].buttons, Buttons::CancelTryContinue);
        const auto& active = r.persistent().active;
        if (c.answer == Answer::TryAgain) {
            EXPECT_EQ(active.records[0].addressUnknown, 0u);
            EXPECT_EQ(r.persistent().available.records[0].addressUnknown, 0u);
            EXPECT_EQ(active.records[1].addressUnknown, 1u) << "other units keep their flag";
        }
        // In both found cases the last found record is unit 1, so its re-added entry must carry
        // that record's address: .11 or .44.
        if (c.captions.size() == 2 && c.captions[1] != "Unit Not Found") {
            // The unit's old entries are gone and it comes back last, at its found address.
            ASSERT_EQ(active.count, 2u) << c.what;
            EXPECT_EQ(active.records[1].identifier, unit(1).identifier) << c.what;
            EXPECT_EQ(active.records[1].address, c.found.back().address) << c.what;
            EXPECT_EQ(active.records[1].addressUnknown, 0u) << c.what;
            EXPECT_EQ(findByIdentifier(r.persistent().available.entries(), unit(1).identifier) >= 0,
                      true);
            EXPECT_EQ(s.shown[1].icon, Icon::Information);
        }
        if (c.captions.size() == 2 && c.captions[1] == "Unit Not Found") {
            EXPECT_EQ(s.shown[1].icon, Icon::Warning);
            EXPECT_EQ(s.shown[1].text, roster_text::kNotFound);
        }
    }
}

// Opening Device Setup stops polling at once and lists the active units, each checked.
TEST_F(RosterFlows, DeviceSetupRescanOrderAndAccept) {
    storeActive({unit(1), unit(2)});
    DeviceSetup setup(roster, host);
    EXPECT_EQ(host.calls, std::vector<std::string>{"stop"});
    ASSERT_EQ(setup.entries().size(), 2u);
    EXPECT_TRUE(setup.entries()[0].checked && setup.entries()[1].checked);

    UnitRecord moved = unit(2);
    moved.address = Ipv4Address::fromOctets(10, 77, 0, 50);
    // The rescan finds unit 2 moved and a reserved unit 5: unit 2's entry is updated in place and
    // stays checked, unit 5 is appended unchecked, and the wait cursor ends off.
    setup.rescan(finding({moved, unit(5, UnitStatus::Reserved)}), shell);
    ASSERT_EQ(setup.entries().size(), 3u);
    EXPECT_EQ(setup.entries()[1].record.address, moved.address);  // replaced in place
    EXPECT_TRUE(setup.entries()[1].checked);
    EXPECT_FALSE(setup.entries()[2].checked);  // newcomers arrive unchecked
    EXPECT_FALSE(shell.waitCursor);

    setup.setChecked(2, true);
    setup.setChecked(0, false);
    // Entries go from 1, 2, 5 to 5, 1, 2 with 1 unchecked, so accepting keeps 5 then the moved 2.
    setup.move(2, 0);  // unit 5 first
    host.calls.clear();
    // Accept commits to both blocks and asks the host to store the whole roster, apply, resize and
    // relink, in that order.
    setup.accept(roster);
    const auto& active = roster.persistent().active;
    ASSERT_EQ(active.count, 2u);
    EXPECT_EQ(active.records[0].identifier, unit(5).identifier);
    EXPECT_EQ(active.records[1].address, moved.address);
    EXPECT_EQ(roster.working(), roster.persistent());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"store whole", "apply", "resize", "relink"}));
}

// Opening the dialog shows the stored lists compacted: an empty slot is
// neither listed nor kept, and Cancel keeps the compacted lists.
TEST_F(RosterFlows, DeviceSetupListsNoEmptySlot) {
    // Zeroing addresses makes empty slots in both blocks: active entry 1 (unit 2) and available
    // entry 0 (unit 1).
    storeActive({unit(1), unit(2), unit(3)});
    for (RosterBlock* block : {&roster.persistent(), &roster.working()}) {
        block->active.records[1].address = Ipv4Address{};
        block->available.records[0].address = Ipv4Address{};
    }
    // Opening the dialog compacts both lists of both blocks, so only units 1 and 3 are listed.
    DeviceSetup setup(roster, host);
    ASSERT_EQ(setup.entries().size(), 2u);
    EXPECT_EQ(setup.entries()[0].record.identifier, unit(1).identifier);
    EXPECT_EQ(setup.entries()[1].record.identifier, unit(3).identifier);
    for (const RosterBlock* block : {&roster.persistent(), &roster.working()}) {
        EXPECT_EQ(block->active.count, 2u);
        EXPECT_EQ(block->available.count, 2u);
        // Compaction moves unit 2 to the front of the available list and clears the freed third
        // slot to a default record.
        EXPECT_EQ(block->available.records[0].identifier, unit(2).identifier);
        EXPECT_EQ(block->available.records[2], UnitRecord{});
    }
}

// Even after a rescan and a new check, Cancel leaves the persistent block as stored and only
// reapplies and relinks, resuming what opening the dialog stopped.
TEST_F(RosterFlows, DeviceSetupCancelChangesNothingButRestarts) {
    storeActive({unit(1)});
    const RosterBlock before = roster.persistent();
    DeviceSetup setup(roster, host);
    setup.rescan(finding({unit(2)}), shell);
    setup.setChecked(1, true);
    host.calls.clear();
    setup.cancel();
    EXPECT_EQ(roster.persistent(), before);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"apply", "relink"}));
}

// Names lose their trailing spaces and gain a suffix by status; NotSet reads as not found, while
// NotResponding and NoIdentify share one text and dark red.
TEST(DeviceSetupText, SuffixesAndColours) {
    struct Case {
        UnitStatus status;
        const char* name;
        EntryColour colour;
    };
    const Case cases[] = {
        {UnitStatus::Available, "QUADREL 4", EntryColour::Normal},
        {UnitStatus::Reserved, "QUADREL 4 (reserved)", EntryColour::Grey},
        {UnitStatus::NotSet, "QUADREL 4 (not found)", EntryColour::DarkRed},
        {UnitStatus::NotResponding, "QUADREL 4 (not responding)", EntryColour::DarkRed},
        {UnitStatus::NoIdentify, "QUADREL 4 (not responding)", EntryColour::DarkRed},
    };
    for (const Case& c : cases) {
        const UnitRecord r = unit(4, c.status);
        EXPECT_EQ(DeviceSetup::nameColumn(r), c.name);
        EXPECT_EQ(DeviceSetup::colour(r), c.colour);
    }
    EXPECT_EQ(DeviceSetup::addressColumn(unit(4)), "10.77.0.14");
}

}  // namespace
}  // namespace quadrel::units
