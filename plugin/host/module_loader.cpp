/*
 * Opens the library with dlopen and looks up its four exports by name; a failed load or any
 * missing export leaves a message in error_, and loaded() then reports false.
 */
#include "plugin/host/module_loader.h"

#include <dlfcn.h>

namespace quadrel::plugin::host {
namespace {

template <class Fn>
Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) {
    // RTLD_NOW resolves every undefined symbol at load time, so a gap in the library fails here
    // instead of at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + path;
        return;
    }
    open_ = symbol<TavoPlugInOpenFn>(handle_, "PlugInOpen");
    close_ = symbol<TavoPlugInCloseFn>(handle_, "PlugInClose");
    newPlugIn_ = symbol<TavoNewPlugInFn>(handle_, "NewPlugIn");
    routines_ = symbol<TavoGetRoutineDescriptorFn>(handle_, "GetRoutineDescriptor");
    if (!loaded()) error_ = path + " lacks a module entry point";
}

LoadedModule::~LoadedModule() {
    if (handle_) dlclose(handle_);
}

}  // namespace quadrel::plugin::host
