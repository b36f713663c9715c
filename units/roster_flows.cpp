/*
 * Runs the roster flows of start-up and of a unit that lost its link, combining the Roster, the
 * RosterHost that holds the live active list, a UnitFinder search and Shell message boxes.
 * Start-up either rechecks the stored active units silently or offers to add everything found. The
 * recovery flows set or clear a unit's unknown-address flag in every roster record with its
 * identifier, or search again and re-enter the unit at its found address.
 */
#include "units/roster_flows.h"

#include <algorithm>
#include <vector>

namespace quadrel::units {

namespace {

// Every list of both the persistent block and the working copy.
template <class F>
void forEachRecord(Roster& roster, F&& f) {
    // Covers only each list's first `count` entries and leaves the saved snapshot alone.
    for (RosterBlock* block : {&roster.persistent(), &roster.working()})
        for (UnitList* list : {&block->available, &block->active})
            for (UnitRecord& r : list->entries()) f(r);
}

void setAddressUnknown(Roster& roster, std::uint32_t identifier, std::uint32_t flag) {
    forEachRecord(roster, [&](UnitRecord& r) {
        if (r.identifier == identifier) r.addressUnknown = flag;
    });
}

// Relinks even when applying the list reports false, unlike removeDisconnectedUnit.
void applyAndRelink(RosterHost& host) {
    (void)host.applyActiveList();
    host.reapplyLinks();
}

// Flags stored units on the persistent block, then ends by copying it over the working copy,
// discarding any working edits.
void markStoredUnitsFound(Roster& roster, const std::vector<UnitRecord>& found) {
    RosterBlock& block = roster.persistent();
    for (UnitRecord& stored : block.available.entries()) {
        if (stored.empty()) continue;  // an empty slot, not a unit
        const bool there = std::any_of(found.begin(), found.end(), [&](const UnitRecord& f) {
            // Both address and identifier must match: a unit found at a new address, or any unit
            // after a failed search, is flagged unknown.
            return f.address == stored.address && f.identifier == stored.identifier;
        });
        stored.addressUnknown = there ? 0 : 1;
        // Every active entry of this unit, should it be listed more than once.
        for (UnitRecord& entry : block.active.entries())
            if (!entry.empty() && entry.identifier == stored.identifier)
                entry.addressUnknown = stored.addressUnknown;
    }
    // The block's marker is held as 0 (it is always written so), which is all
    // start-up clears: the six header words after it are carried untouched.
    roster.resetWorking();
}

void addEverythingFound(Roster& roster, RosterHost& host, const UnitFinder& find, Shell& shell) {
    std::vector<UnitRecord> found;
    shell.showWaitWindow(roster_text::kSearchingText);
    const link::Status s = find(found);
    // A failed search counts as finding nothing.
    if (s != link::Status::Ok) found.clear();
    // Clearing the active list first leaves it holding only units found now.
    roster.working().active = UnitList{};
    (void)mergeFound(found, roster);
    bool reservedLeftOut = false;
    for (const UnitRecord& unit : found) {
        if (unit.status == UnitStatus::Reserved) {
            reservedLeftOut = true;
            continue;
        }
        const int at = roster.working().available.findByAddress(unit.address);
        // A unit the full available list could not take is not found here and stays out of the
        // active list.
        if (at >= 0) (void)addToActive(static_cast<std::size_t>(at), roster);
    }
    roster.commit();
    (void)host.applyActiveList();
    // The store is written only when the committed block differs from the saved snapshot.
    if (roster.changed()) host.storeRosterAfterFirstRunAdd();
    shell.hideWaitWindow();
    if (reservedLeftOut)
        (void)shell.ask(MessageBox{roster_text::kReservedNotAdded,
                                   roster_text::kReservedNotAddedCaption, Icon::Information,
                                   Buttons::Ok});
    host.resizeWindow();
}

}  // namespace

void startUpRoster(Roster& roster, RosterHost& host, const UnitFinder& find, Shell& shell) {
    // A stored active list skips the question and only rechecks addresses.
    if (roster.persistent().active.count > 0) {
        std::vector<UnitRecord> found;
        if (find(found) != link::Status::Ok) found.clear();
        markStoredUnitsFound(roster, found);
        return;
    }
    const Answer a = shell.ask(MessageBox{roster_text::kAddAllQuestion, roster_text::kAddAllCaption,
                                          Icon::Information, Buttons::YesNo});
    if (a == Answer::Yes) addEverythingFound(roster, host, find, shell);
}

void removeDisconnectedUnit(std::size_t index, Roster& roster, RosterHost& host) {
    // Polling stops and every unit disconnects before the entry is removed and committed; links
    // are reapplied only when applying the list returns true.
    host.stopPolling();
    host.disconnectAll();
    (void)removeActive(index, roster);
    if (host.applyActiveList()) host.reapplyLinks();
}

void reconnectUnit(std::size_t index, Roster& roster, RosterHost& host, const UnitFinder& find,
                   Shell& shell) {
    if (index >= host.activeCount()) return;
    const UnitRecord unit = host.activeRecord(index);
    // A reserved unit gets no question: it is made Available and its unknown-address flag is
    // cleared in the host and in both roster blocks.
    if (unit.status == UnitStatus::Reserved) {
        host.setActiveStatus(index, UnitStatus::Available);
        host.setActiveAddressUnknown(index, false);
        setAddressUnknown(roster, unit.identifier, 0);
        applyAndRelink(host);
        return;
    }
    const Answer a = shell.ask(MessageBox{roster_text::kDisconnectedQuestion,
                                          roster_text::kDisconnectedCaption, Icon::Question,
                                          Buttons::CancelTryContinue});
    const std::uint32_t identifier = unit.identifier;
    const Ipv4Address oldAddress = unit.address;
    if (a == Answer::TryAgain) {
        host.setActiveStatus(index, UnitStatus::Available);
        host.setActiveAddressUnknown(index, false);
        setAddressUnknown(roster, identifier, 0);
        roster.commit();
        applyAndRelink(host);
        return;
    }
    if (a != Answer::Continue) return;

    host.disconnectAll();
    std::vector<UnitRecord> found;
    if (find(found) != link::Status::Ok) found.clear();
    host.connectAll();
    const int at = findByIdentifier(found, identifier);
    // Not found: a warning, and the roster and the active entry stay as they were.
    if (at < 0) {
        (void)shell.ask(MessageBox{roster_text::kNotFound, roster_text::kNotFoundCaption,
                                   Icon::Warning, Buttons::Ok});
        return;
    }
    UnitRecord record = found[static_cast<std::size_t>(at)];
    record.addressUnknown = 0;
    RosterBlock& block = roster.working();
    for (UnitList* list : {&block.available, &block.active}) {
        for (UnitRecord& r : list->entries())
            if (r.identifier == identifier) r.address = Ipv4Address{};
        list->compact();
    }
    const std::vector<UnitRecord> one = {record};
    (void)mergeFound(one, roster);
    (void)block.active.append(record);
    roster.commit();
    applyAndRelink(host);
    // Compared with the address held before the search to choose the message.
    const bool same = record.address == oldAddress;
    (void)shell.ask(MessageBox{same ? roster_text::kFoundSameAddress : roster_text::kFoundNewAddress,
                               same ? roster_text::kFoundSameAddressCaption
                                    : roster_text::kFoundNewAddressCaption,
                               Icon::Information, Buttons::Ok});
}

void markAddressUnknown(std::size_t index, Roster& roster, RosterHost& host) {
    if (index >= host.activeCount()) return;
    host.setActiveAddressUnknown(index, true);
    // setAddressUnknown writes the persistent block too, so the flag reaches it without a commit.
    setAddressUnknown(roster, host.activeRecord(index).identifier, 1);
}

}  // namespace quadrel::units
