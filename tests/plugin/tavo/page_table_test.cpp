// The page-table document: its exact length, the layout rules every line
// keeps, the tables and name variants it holds, and the per-type copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/tavo/page_table.h"

namespace quadrel::plugin {
namespace {

using framework::fourCharCode;

// Splits on '\n' and drops the separators. A final "\n" adds no element, but the document's
// closing "\n\n" leaves one empty last line: after the last element line, the remaining "\n" has
// its break at 0, so "" is pushed and the text is then empty.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // With no '\n' left, the rest is taken as the last line and the whole text is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

TEST(PageTable, LengthDeclarationAndEnding) {
    const std::string_view doc = pageTableTemplate();
    // The constant and the stored document must agree, because the module reports kPageTableLength
    // as the length.
    EXPECT_EQ(doc.size(), 8165u);
    EXPECT_EQ(kPageTableLength, 8165u);
    // Checks for no NUL byte and, below, only tab, newline or printable ASCII, as the declared
    // US-ASCII encoding requires.
    EXPECT_EQ(doc.find('\0'), std::string_view::npos);
    EXPECT_TRUE(doc.starts_with("<?xml version='1.0' encoding='US-ASCII' standalone='yes'?>\n<PageTables "));
    EXPECT_TRUE(doc.ends_with("\n</PageTables><!--vers='6.4.0.22'-->\n\n"));
    for (const char c : doc) EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST(PageTable, RequestFillsOnlyThePluginElementsId) {
    // The copy has the same length as the template. Only the id in the opening Plugin element
    // changes, and the closing comment keeps 'zqas'.
    const std::string doc = pageTableFor(fourCharCode("AAAB"));
    ASSERT_EQ(doc.size(), kPageTableLength);
    EXPECT_NE(doc.find("\t\t<Plugin manID='HbVn' prodID='zqkm' plugID='AAAB'>\n"), std::string::npos);
    EXPECT_NE(doc.find("\t\t</Plugin><!--manID='HbVn' prodID='zqkm' plugID='zqas'-->\n"),
              std::string::npos);
    // Apart from those four bytes, the copy is the document as kept.
    const std::string_view kept = pageTableTemplate();
    // The first "zqas" is the opening element's plugID, because the prodID before it is 'zqkm'.
    // The bytes before and after those four must match the template exactly.
    const auto at = kept.find("zqas");
    EXPECT_EQ(doc.substr(0, at), kept.substr(0, at));
    EXPECT_EQ(doc.substr(at + 4), kept.substr(at + 4));
    // Another code lands at the same offset.
    EXPECT_EQ(pageTableFor(fourCharCode("BKAP")).substr(at, 4), "BKAP");
    // Asking for the template's own id gives the template back unchanged.
    EXPECT_EQ(std::string(pageTableTemplate()), pageTableFor(fourCharCode("zqas")));
}

// Each line holds one element, indented one tab per open element; a multi-line
// element closes on its own line with a comment repeating its attributes (none
// when it has none); one-line elements carry no comment.
TEST(PageTable, EveryLineKeepsTheLayout) {
    // A stack of open elements tracks depth. Each line's leading tabs must equal that depth, one
    // less on a closing line.
    const auto lines = linesOf(pageTableTemplate());
    ASSERT_GT(lines.size(), 2u);
    struct Open { std::string name, attributes; };
    std::vector<Open> open;
    // Starts at 1 to skip the XML declaration, which is not an element.
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        // Only the last line may be blank; it comes from the closing "\n\n".
        if (line.empty()) {
            EXPECT_EQ(n, lines.size() - 1) << "blank line " << n;
            continue;
        }
        const auto tabs = line.find_first_not_of('\t');
        ASSERT_NE(tabs, std::string_view::npos) << n;
        line.remove_prefix(tabs);
        ASSERT_TRUE(line.starts_with("<")) << n;
        if (line.starts_with("</")) {
            ASSERT_FALSE(open.empty()) << n;
            // The closing line is indented one less than the stack size, because its own element
            // is still on the stack.
            EXPECT_EQ(tabs, open.size() - 1) << n;
            const Open& o = open.back();
            const std::string close = "</" + o.name + ">";
            const std::string expected =
                o.attributes.empty() ? close : close + "<!--" + o.attributes + "-->";
            EXPECT_EQ(line, expected) << n;
            open.pop_back();
            continue;
        }
        EXPECT_EQ(tabs, open.size()) << n;
        // The name ends at the first space or '>'. For "<Page num='1'>" the name is "Page" and the
        // attributes are "num='1'". With no space, the attributes are empty.
        const auto nameEnd = line.find_first_of(" >");
        const std::string name(line.substr(1, nameEnd - 1));
        const auto tagEnd = line.find('>');
        const std::string attributes =
            line[nameEnd] == ' ' ? std::string(line.substr(nameEnd + 1, tagEnd - nameEnd - 1)) : "";
        // A tag that ends the line opens a multi-line element. Any other line must close on the
        // same line and be one of the five one-line elements.
        if (tagEnd + 1 == line.size()) {
            open.push_back({name, attributes});
        } else {
            EXPECT_TRUE(line.ends_with("</" + name + ">")) << n << ": " << line;
            static const std::vector<std::string> oneLine = {"ID", "Desc", "Layout", "FirstPg", "name"};
            EXPECT_NE(std::find(oneLine.begin(), oneLine.end(), name), oneLine.end()) << name;
        }
    }
    // Every element opened must have been closed by the end.
    EXPECT_TRUE(open.empty());
}

// The slots of each page table, pages joined by '|', empty slots as ' '.
TEST(PageTable, TablesSlotsAndFirstPages) {
    std::vector<std::string> tables;
    std::map<std::string, int> firstPages;
    std::string current;
    std::string key;
    for (std::string_view line : linesOf(pageTableTemplate())) {
        line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
        if (line.starts_with("<PageTable ")) {
            // Strips the 11 characters of "<PageTable " and the final '>', leaving only the
            // attributes, such as "type='BkCS' pgsz='12'".
            key = std::string(line.substr(11, line.size() - 12));
            current = key + ":";
        } else if (line.starts_with("<ID>")) {
            // Drops "<ID>" (4) and "</ID>" (5), hence size - 9. An empty slot's ID is a single
            // space.
            current += std::string(line.substr(4, line.size() - 9)) + ",";
        } else if (line.starts_with("</Page>")) {
            // Each page end appends '|', so several pages of one table appear as |-separated
            // groups.
            current += "|";
        } else if (line.starts_with("<FirstPg ")) {
            // Counts the FirstPg lines of each table. Every one must hold the value 1.
            ++firstPages[key];
            EXPECT_TRUE(line.ends_with(">1</FirstPg>")) << line;
        } else if (line.starts_with("</PageTable>")) {
            tables.push_back(current);
        }
    }
    const std::vector<std::string> expected = {
        "type='BkCS' pgsz='12':Input Selection,Gain,Pre-amp Emulation,Harmonics,Link Buss,Session Saver, ,"
        "Phantom Power,Pre-amp Load,Hi Impedance,Phase Invert,Hi-Pass Filter,|",
        "type='BkSF' pgsz='16':Input Selection,Gain,Pre-amp Emulation,Harmonics,Link Buss, , , , ,"
        "Phantom Power,Pre-amp Load,Hi Impedance,Phase Invert,Hi-Pass Filter,Session Saver, ,|",
        "type='FrTL' pgsz='24':Input Selection,Gain,Pre-amp Emulation,Pre-amp Load,Harmonics,Phase Invert,"
        "Link Buss,Phantom Power,Hi-Pass Filter,Hi Impedance,Session Saver,|",
        "type='HgTL' pgsz='8':Input Selection,Gain,Pre-amp Emulation,Pre-amp Load,Harmonics,Phantom Power,"
        "Phase Invert,Hi-Pass Filter,|Hi Impedance,Link Buss,Session Saver,|",
        "type='MkTL' pgsz='8': ,Phantom Power,Pre-amp Load,Hi Impedance,Input Selection,Gain,"
        "Pre-amp Emulation,Harmonics,|Phase Invert,Session Saver,Hi-Pass Filter, ,Link Buss, , , ,|",
        "type='PcTL' pgsz='16':Input Selection,Gain,Pre-amp Emulation,Harmonics,Link Buss, , , , ,"
        "Phantom Power,Pre-amp Load,Hi Impedance,Phase Invert,Hi-Pass Filter,Session Saver,|",
        "type='PgTL' pgsz='1':Master Bypass,|Input Selection,|Phantom Power,|Phase Invert,|"
        "Hi-Pass Filter,|Hi Impedance,|Gain,|Harmonics,|Session Saver,|Link Buss,|"
        "Pre-amp Emulation,|Pre-amp Load,|",
        "type='PgTL' pgsz='8':Input Selection,Gain,Pre-amp Emulation,Pre-amp Load,Harmonics,Phase Invert,"
        "Link Buss,Phantom Power,|Hi-Pass Filter,Hi Impedance,Session Saver, ,|",
    };
    EXPECT_EQ(tables, expected);
    // Only four tables carry FirstPg lines, 13 each.
    const std::map<std::string, int> expectedFirst = {{"type='FrTL' pgsz='24'", 13},
                                                      {"type='HgTL' pgsz='8'", 13},
                                                      {"type='MkTL' pgsz='8'", 13},
                                                      {"type='PcTL' pgsz='16'", 13}};
    EXPECT_EQ(firstPages, expectedFirst);
    const std::string_view doc = pageTableTemplate();
    const auto fr = doc.find("<PageTable type='FrTL'");
    // In the FrTL table the cat values begin with 0 and 1 and end with 1024 and 2048, right before
    // its closing line.
    EXPECT_NE(doc.find("<FirstPg cat='0'>1</FirstPg>\n\t\t\t\t<FirstPg cat='1'>1</FirstPg>", fr),
              std::string_view::npos);
    EXPECT_NE(doc.find("<FirstPg cat='1024'>1</FirstPg>\n\t\t\t\t<FirstPg cat='2048'>1</FirstPg>\n"
                       "\t\t\t</PageTable><!--type='FrTL' pgsz='24'-->"),
              std::string_view::npos);
}

TEST(PageTable, ControlNameVariants) {
    std::string names;
    for (std::string_view line : linesOf(pageTableTemplate())) {
        line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
        // Collects Ctrl and name lines in document order and keeps the raw text, so the CDATA
        // wrapper on the HPF name is part of the expected string.
        if (line.starts_with("<Ctrl ")) names += std::string(line) + "\n";
        if (line.starts_with("<name ")) names += std::string(line) + "\n";
    }
    // The 12 Ctrl entries run in alphabetical order of ID, each followed by its name variants.
    EXPECT_EQ(names,
              "<Ctrl ID='Gain'>\n<name typ='PgTL' sz='2'>Gn</name>\n"
              "<Ctrl ID='Harmonics'>\n<name typ='PgTL' sz='4'>Harm</name>\n"
              "<name typ='PgTL' sz='8'>Harmonic</name>\n"
              "<Ctrl ID='Hi Impedance'>\n<name typ='PgTL' sz='4'>Hi Z</name>\n"
              "<Ctrl ID='Hi-Pass Filter'>\n<name typ='DGEx' sz='1'><![CDATA[HPF]]></name>\n"
              "<name typ='PgTL' sz='3'>HPF</name>\n<name typ='PgTL' sz='5'>!HPF!</name>\n"
              "<name typ='PgTL' sz='7'>Hi-Pass</name>\n"
              "<Ctrl ID='Input Selection'>\n<name typ='PgTL' sz='2'>Ip</name>\n"
              "<name typ='PgTL' sz='5'>Input</name>\n"
              "<Ctrl ID='Link Buss'>\n<name typ='PgTL' sz='4'>Link</name>\n"
              "<name typ='PgTL' sz='6'>!Link!</name>\n"
              "<Ctrl ID='Master Bypass'>\n<name typ='PgTL' sz='1'>Bypass</name>\n"
              "<Ctrl ID='Phantom Power'>\n<name typ='PgTL' sz='4'>48V</name>\n"
              "<name typ='PgTL' sz='7'>Phantom</name>\n"
              "<Ctrl ID='Phase Invert'>\n<name typ='PgTL' sz='5'>Phase</name>\n"
              "<name typ='PgTL' sz='7'>!Phase!</name>\n"
              "<Ctrl ID='Pre-amp Emulation'>\n<name typ='PgTL' sz='3'>Pre</name>\n"
              "<name typ='PgTL' sz='6'>Preamp</name>\n<name typ='PgTL' sz='7'>Pre-amp</name>\n"
              "<Ctrl ID='Pre-amp Load'>\n<name typ='PgTL' sz='3'>PrL</name>\n"
              "<name typ='PgTL' sz='8'>Pre-Load</name>\n"
              "<Ctrl ID='Session Saver'>\n<name typ='PgTL' sz='3'>SeS</name>\n");
}

TEST(PageTable, OuterStructure) {
    const std::string_view doc = pageTableTemplate();
    // The template carries the placeholder plugID 'zqas' in both the opening Plugin element and
    // its closing comment.
    EXPECT_TRUE(doc.starts_with(
        "<?xml version='1.0' encoding='US-ASCII' standalone='yes'?>\n"
        "<PageTables vers='6.4.0.22'>\n"
        "\t<PageTableLayouts>\n"
        "\t\t<Plugin manID='HbVn' prodID='zqkm' plugID='zqas'>\n"
        "\t\t\t<Desc> </Desc>\n"
        "\t\t\t<Layout>PageTable 1</Layout>\n"
        "\t\t</Plugin><!--manID='HbVn' prodID='zqkm' plugID='zqas'-->\n"
        "\t\t<PTLayout name='PageTable 1'>\n"
        "\t\t\t<PageTable type='BkCS' pgsz='12'>\n"
        "\t\t\t\t<Page num='1'>\n"
        "\t\t\t\t\t<ID>Input Selection</ID>\n"));
    // The layouts section closes before the control-name section opens, with nothing between them.
    EXPECT_NE(doc.find("\t\t\t</PageTable><!--type='PgTL' pgsz='8'-->\n"
                       "\t\t</PTLayout><!--name='PageTable 1'-->\n"
                       "\t</PageTableLayouts>\n"
                       "\t<ControlNamesVariations>\n"
                       "\t\t<Ctrl ID='Gain'>\n"),
              std::string_view::npos);
    EXPECT_TRUE(doc.ends_with("\t\t</Ctrl><!--ID='Session Saver'-->\n"
                              "\t</ControlNamesVariations>\n"
                              "</PageTables><!--vers='6.4.0.22'-->\n\n"));
}

}  // namespace
}  // namespace quadrel::plugin
