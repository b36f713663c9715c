// tavo-lv2-ttl: writes the Turtle files of the tavo.lv2 bundle from the
// plug-in's own tables: its types (one plugin per unit channel, named as the
// plug-in names its types) and its controls (port_layout.h). Run at build
// time, so the bundle always describes the plug-in as it is built.
//
//   tavo-lv2-ttl OUT_DIR UNITS PLUGIN_BINARY UI_BINARY
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bridge/pipe_protocol.h"
#include "plugin/framework/value_text.h"
#include "plugin/lv2/tavo_lv2.h"
#include "plugin/tavo/tavo_types.h"

namespace {

namespace lv2 = quadrel::plugin::lv2;
namespace fw = quadrel::plugin::framework;

// Both manifest.ttl and tavo.ttl begin with this same block, so each file resolves its prefixed
// names without the other; atom is needed for the chunk's range and units for dB ports.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle decimal.
std::string number(float v) {
    // Six significant digits are enough for the control ranges written here, and 32 bytes hold any
    // %.6g result.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    std::string s = text;
    // %.6g prints 1.0f as "1", which Turtle would read as an integer, so ".0" is appended to give
    // "1.0"; "-12.5" and "1e+06" already contain '.' or 'e' and are left as they are.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Only the double quote and the backslash are escaped, so a name written as Mic "A" comes out as
// "Mic \"A\"".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes the properties of one port's blank node; the caller writes the surrounding brackets. A
// port is an input only when it is an audio input or a control, and only non-audio ports get a
// default, a range, properties, a unit and scale points.
void writePort(std::ostream& out, std::uint32_t index, const lv2::PortInfo& p) {
    const bool audio = p.role == lv2::PortRole::AudioIn || p.role == lv2::PortRole::AudioOut;
    const bool input = p.role == lv2::PortRole::AudioIn || p.role == lv2::PortRole::Control;
    out << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << ", lv2:" << (audio ? "AudioPort" : "ControlPort")
        << " ;\n\t\tlv2:index " << index << " ;\n\t\tlv2:symbol " << quoted(p.symbol) << " ;\n\t\tlv2:name "
        << quoted(p.name);
    if (!audio) {
        out << " ;\n\t\tlv2:default " << number(p.defaultValue) << " ;\n\t\tlv2:minimum " << number(p.minimum)
            << " ;\n\t\tlv2:maximum " << number(p.maximum);
        // The properties are joined into one object list; integer and enumeration together give
        // "lv2:integer, lv2:enumeration", and with none set nothing is written.
        std::string props;
        const auto prop = [&](bool on, const char* name) {
            if (on) props += std::string(props.empty() ? "" : ", ") + "lv2:" + name;
        };
        prop(p.integer, "integer");
        prop(p.toggled, "toggled");
        prop(p.enumeration, "enumeration");
        if (!props.empty()) out << " ;\n\t\tlv2:portProperty " << props;
        // The unit text "dB" is the only one mapped to a units: term; any other unit writes no
        // unit at all.
        if (p.unit == "dB") out << " ;\n\t\tunits:unit units:db";
        // The first scale point brings the predicate and later ones follow after " , ", so all
        // points form one object list.
        for (std::size_t i = 0; i < p.points.size(); ++i)
            out << (i == 0 ? " ;\n\t\tlv2:scalePoint " : " , ") << "[ rdfs:label " << quoted(p.points[i].label)
                << " ; rdf:value " << number(p.points[i].value) << " ]";
    }
    // No terminator follows the last property, because the caller closes the node with a tab and
    // "]".
    out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tavo-lv2-ttl OUT_DIR UNITS PLUGIN_BINARY UI_BINARY\n");
        return 2;
    }
    const std::string dir = argv[1];
    // atoi gives 0 for text that is not a number, and the range check below rejects it along with
    // any value above kMaxUnits.
    const int units = std::atoi(argv[2]);
    if (units < 1 || units > quadrel::bridge::kMaxUnits) {
        std::fprintf(stderr, "tavo-lv2-ttl: UNITS must be 1 to %d\n", quadrel::bridge::kMaxUnits);
        return 2;
    }
    const std::string binary = argv[3];
    const std::string uiBinary = argv[4];
    // Global channel i runs from 0 to units * kChannelsPerUnit - 1, one plugin each.
    const int channels = units * quadrel::bridge::kChannelsPerUnit;
    // The layout is built once; every plugin gets the same ports with the same indices.
    const lv2::PortLayout layout = lv2::tavoPortLayout();

    std::ostringstream manifest;
    manifest << kPrefixes;
    // The manifest only names each plugin with its binary and points to tavo.ttl, where the full
    // description is.
    for (int i = 0; i < channels; ++i)
        manifest << "<" << lv2::pluginUri(i) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
                 << "> ;\n\trdfs:seeAlso <tavo.ttl> .\n\n";
    manifest << "<" << lv2::kUiUri << ">\n\ta ui:X11UI ;\n\tui:binary <" << uiBinary
             << "> ;\n\trdfs:seeAlso <tavo.ttl> .\n";

    std::ostringstream ttl;
    ttl << kPrefixes;
    ttl << "<" << lv2::kUiUri << ">\n\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access>, ui:idleInterface ;\n"
        << "\tlv2:optionalFeature ui:parent, ui:resize, ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface .\n\n";
    ttl << "<" << lv2::kControlsStateUri << ">\n\ta rdf:Property ;\n\trdfs:label "
        << quoted("Complete Controls State") << " ;\n\trdfs:range atom:Chunk .\n\n";
    ttl << "<" << lv2::kProjectUri << ">\n\ta doap:Project ;\n\tdoap:name " << quoted("Quadrel Plug-In")
        << " ;\n\tdoap:maintainer [ a foaf:Organization ; foaf:name " << quoted("Brightholt, Inc.") << " ] .\n\n";
    // The global channel is split into its unit (i / kChannelsPerUnit) and the channel within that
    // unit (i % kChannelsPerUnit), which is what tavoTypeNames takes.
    for (int i = 0; i < channels; ++i) {
        const std::string names = quadrel::plugin::tavoTypeNames(i / quadrel::bridge::kChannelsPerUnit,
                                                                 i % quadrel::bridge::kChannelsPerUnit);
        // doap:name is the first line of the line-feed separated names, or the whole text when
        // splitLines gives no lines.
        const auto lines = fw::splitLines(names);
        ttl << "<" << lv2::pluginUri(i) << ">\n\ta lv2:Plugin, lv2:UtilityPlugin ;\n\tdoap:name "
            << quoted(lines.empty() ? names : std::string(lines.front())) << " ;\n"
            << "\tlv2:project <" << lv2::kProjectUri << "> ;\n"
            << "\tlv2:optionalFeature urid:map, lv2:hardRTCapable ;\n"
            << "\tlv2:extensionData state:interface ;\n\tui:ui <" << lv2::kUiUri << "> ;\n\tlv2:port ";
        // A port's lv2:index is its position in the layout, and each port after the first is
        // joined with " , ".
        for (std::uint32_t p = 0; p < layout.count(); ++p) {
            ttl << (p == 0 ? "[\n" : " , [\n");
            writePort(ttl, p, layout.ports[p]);
            ttl << "\t]";
        }
        ttl << " .\n\n";
    }

    // Both texts are complete before any file is written; each file is truncated, and a failure,
    // whether on opening or on writing, ends the run with 1.
    for (const auto& [name, text] : {std::pair{std::string("manifest.ttl"), manifest.str()},
                                     std::pair{std::string("tavo.ttl"), ttl.str()}}) {
        std::ofstream file(dir + "/" + name, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) {
            std::fprintf(stderr, "tavo-lv2-ttl: cannot write %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
