// What a flash job needs from the program around it, beyond the network:
// the units' normal connections and the poll timer put aside while the job
// talks to the units over links of its own, and brought back afterwards.
//
// JobHost is implemented by the front-end (ActiveUnitsHost does it with the
// application's active table). UI thread only.
#pragma once

namespace quadrel::units {
class ActiveUnits;
}

namespace quadrel::maintenance {

class JobHost {
public:
    virtual ~JobHost() = default;
    // Stops the poll timer and closes every unit's normal connection (each
    // unit is released). UI thread.
    virtual void suspendUnits() = 0;
    // Reconnects every unit and restarts the poll timer when a unit is
    // connected. UI thread.
    virtual void resumeUnits() = 0;
};

// The host of the application and of the tools: the active table's units.
class ActiveUnitsHost final : public JobHost {
public:
    explicit ActiveUnitsHost(units::ActiveUnits& active) : active_(active) {}
    void suspendUnits() override;
    void resumeUnits() override;

private:
    units::ActiveUnits& active_;
};

// Holds the units suspended for its lifetime: suspends on construction and
// resumes exactly once, on destruction or at resumeNow(). UI thread.
class UnitsSuspended {
public:
    explicit UnitsSuspended(JobHost& host) : host_(&host) { host_->suspendUnits(); }
    ~UnitsSuspended() { resumeNow(); }
    UnitsSuspended(const UnitsSuspended&) = delete;
    UnitsSuspended& operator=(const UnitsSuspended&) = delete;
    void resumeNow() {
        if (host_) host_->resumeUnits();
        host_ = nullptr;
    }

private:
    JobHost* host_;
};

}  // namespace quadrel::maintenance
