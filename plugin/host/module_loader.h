// Loads libTavo.so as a host does: dlopen, the four exports found by name,
// and every other routine fetched through GetRoutineDescriptor. Nothing of
// the module is linked in; only its C interface (module_abi.h) is known.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/module/module_abi.h"

namespace quadrel::plugin::host {

class LoadedModule {
public:
    // Loads the module; check loaded() (and error() for why not).
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return handle_ != nullptr && open_ && close_ && newPlugIn_ && routines_; }
    const std::string& error() const { return error_; }

    TavoError open(int32_t code) const { return open_(code); }
    void close() const { close_(); }
    TavoError newPlugIn() const { return newPlugIn_(); }
    TavoError routineFor(int32_t selector, TavoRoutine* routine) const { return routines_(selector, routine); }

    // The routine for a selector as its own function type, or nullptr.
    template <class Fn>
    Fn routine(int32_t selector) const {
        TavoRoutine r = nullptr;
        return routines_(selector, &r) == 0 ? reinterpret_cast<Fn>(r) : nullptr;
    }

private:
    void* handle_ = nullptr;
    std::string error_;
    TavoPlugInOpenFn open_ = nullptr;
    TavoPlugInCloseFn close_ = nullptr;
    TavoNewPlugInFn newPlugIn_ = nullptr;
    TavoGetRoutineDescriptorFn routines_ = nullptr;
};

}  // namespace quadrel::plugin::host
