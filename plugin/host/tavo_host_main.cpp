// tavo-host: loads libTavo.so as a host does and drives it from the command
// line. Commands run in order; see the usage text.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "plugin/host/host_session.h"
#include "plugin/host/module_loader.h"

namespace {

// Printed for --help or -h with exit status 0, and with status 2 when no arguments are given at
// all.
constexpr const char* kUsage =
    "usage: tavo-host [--module PATH] COMMAND...\n"
    "       tavo-host --help | --version\n"
    "  types                 list the plug-in types the module registers\n"
    "  insert TYPE|NAME      insert an instance by type ID ('AAAA') or name (\"Unit 1 Chn 1\")\n"
    "  use N                 make instance N the current one\n"
    "  remove                remove the current instance\n"
    "  set CONTROL VALUE     set a control (ID or name) from a value text\n"
    "  idle [N [MS]]         run N idle passes over all instances, MS apart\n"
    "  pause                 wait, connected, for a line on standard input\n"
    "  show                  print the current instance's controls, meter and indicators\n"
    "  save FILE             save every instance's settings chunk\n"
    "  open FILE             insert the saved instances again (as a reopened session)\n"
    "  recall FILE           restore the saved settings into the open instances\n"
    "  render IN OUT         render sound file IN offline through the current instance (else the first\n"
    "                        inserted, else a new one of the first offline type) to the WAV file OUT\n"
    "  editor [--png FILE]   open the current instance's editor (and draw it to the PNG file FILE)\n"
    "  click X Y [MODS]      click the editor at (X, Y); MODS: alt, control or alt+control\n"
    "  drag X Y X2 Y2 [MODS] drag in the editor from (X, Y) to (X2, Y2)\n"
    "  choose N              choose item N of the editor's open popup (0: close it)\n"
    "  type TEXT             enter TEXT into the editor's open text field\n";

// libTavo.so next to the folder of this program (the build's layout), else
// where the install puts it beside bin/ (TAVO_HOST_INSTALLED_MODULE, relative
// to the prefix).
std::string defaultModule() {
    // readlink does not add a terminating null, so the string is built from the returned length n;
    // if the call fails, the bare name is left for dlopen to find on the library search path.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "libTavo.so";
    std::string path(self, static_cast<std::size_t>(n));
    // With /opt/q/bin/tavo-host, the first cut gives /opt/q/bin and the second the root /opt/q, so
    // /opt/q/libTavo.so is tried before the install location.
    path = path.substr(0, path.rfind('/'));
    const std::string root = path.substr(0, path.rfind('/'));
    const std::string built = root + "/libTavo.so";
    // TAVO_HOST_INSTALLED_MODULE is joined to "/" as adjacent string literals, so it has to be a
    // string literal.
    return access(built.c_str(), F_OK) == 0 ? built : root + "/" TAVO_HOST_INSTALLED_MODULE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = defaultModule();
    // --module is recognised only as the very first argument and only when a path follows it; both
    // are dropped before the commands are read.
    if (args.size() >= 2 && args[0] == "--module") {
        modulePath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    // --version is honoured only as the sole remaining argument.
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "tavo-host " << QUADREL_VERSION << "\n";
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    quadrel::plugin::host::LoadedModule module(modulePath);
    if (!module.loaded()) {
        std::cerr << "tavo-host: " << module.error() << "\n";
        return 1;
    }
    // The module has to be opened before any routine is fetched; even when opening fails, close is
    // still called before exiting.
    const TavoError opened = module.open(TAVO_OPEN_CODE);
    if (opened != 0) {
        std::cerr << "tavo-host: the module did not open: error " << opened << "\n";
        module.close();
        return 1;
    }
    // The handler is installed only if the module supplies that routine, and its messages go to
    // standard output between the session's own lines.
    if (auto handler = module.routine<void (*)(TavoMessageFn, void*)>(TAVO_SEL_SET_MESSAGE_HANDLER))
        handler([](void*, const char*, const char* text) { std::cout << "message: " << text << "\n"; }, nullptr);
    bool ok = false;
    {
        quadrel::plugin::host::HostSession session(module, std::cout);
        ok = session.run(args);
    }
    module.close();
    std::cout.flush();
    return ok ? 0 : 1;
}
