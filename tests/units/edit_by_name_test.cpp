// The edit-by-name grammar the tools share, on a parameter image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/edit_by_name.h"
#include "units/parameter_image.h"

namespace quadrel::test {
namespace {

using units::ParameterImage;

// Each row holds the arguments given to applyEdit, whether they must be accepted, and a fragment
// that the returned message must contain somewhere, since the check is a substring search.
struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* message;  // a part of what applyEdit says
};

// Each argument is wrapped in brackets so failure output shows stray blanks; for example, {" 1",
// "gain", "30"} prints as "[ 1][gain][30]", which is distinguishable from "[1][gain][30]".
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

// Every edit starts from the default image (channels 1 and 3 on AES LEFT,
// 2 and 4 on AES RIGHT, Mic input) with one catalogue model.
TEST(EditByName, TakesWhatTheGrammarSaysAndRefusesTheRestLeavingTheImageAlone) {
    // The model case passes the name as two arguments, "brass" and "76", and expects this entry's
    // label BRASS 76 in the message.
    const std::vector<link::ModelEntry> catalogue = {{0x51000076, 0x03, "BRASS 76", ""}};
    const Case cases[] = {
        {{"1", "gain", "90"}, true, "gain +80dB"},  // clamped, not refused
        {{"1", "gain", "+20"}, true, "gain +20dB"},
        {{"2", "input", "line"}, true, "input Line"},
        {{"3", "input", "digi", "adat", "8"}, true, "input ADAT 8"},
        {{"3", "harmonics", "15"}, true, "harmonics 15"},
        {{"4", "model", "brass", "76"}, true, "model BRASS 76"},
        {{"UNIT", "rate", "48"}, true, "rate 48 kHz"},
        {{"unit", "clock", "word75"}, true, "clock"},
        // Numbers are the whole text, in decimal.
        {{"1", "gain", "12abc"}, false, "whole number"},
        {{"1", "gain", " 30"}, false, "whole number"},
        {{"1", "gain", "30 "}, false, "whole number"},
        {{"1", "gain", "0x20"}, false, "whole number"},
        {{"1", "gain", "+-5"}, false, "whole number"},
        {{"1", "gain", "99999999999"}, false, "whole number"},
        {{"1x", "gain", "30"}, false, "channel must be 1 to 4"},
        {{" 1", "gain", "30"}, false, "channel must be 1 to 4"},
        {{"0", "gain", "30"}, false, "channel must be 1 to 4"},
        {{"5", "gain", "30"}, false, "channel must be 1 to 4"},
        {{"2", "harmonics", "3abc"}, false, "0 to 15"},
        {{"2", "harmonics", "16"}, false, "0 to 15"},
        {{"3", "input", "digi", "ether1x"}, false, "needs a source"},
        {{"3", "input", "digi", "ether9"}, false, "needs a source"},
        // Values missing or outside the grammar.
        {{"1", "gain"}, false, "'gain' needs a value"},
        {{"1", "phantom", "maybe"}, false, "on or off"},
        {{"1"}, false, "needs a target"},
        {{"unit", "rate", "47"}, false, "rate is"},
    };
    // Every case edits a fresh default image, so cases cannot affect each other, and a refusal can
    // be checked by comparing against the default.
    for (const Case& c : cases) {
        ParameterImage image = ParameterImage::defaultImage();
        const units::EditResult r = units::applyEdit(image, c.args, catalogue);
        EXPECT_EQ(r.ok, c.ok) << joined(c.args) << ": " << r.message;
        // Accepted edits are also matched on their message, which reports the value actually
        // stored; "gain 90" must say "gain +80dB" because the value is clamped rather than
        // refused.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << joined(c.args) << ": " << r.message;
        // The changed flag must agree with a real difference in the image, so an accepted edit
        // cannot claim a change it did not make, or hide one it did make.
        EXPECT_EQ(image != ParameterImage::defaultImage(), r.changed) << joined(c.args);
        // A refused edit must never report a change.
        EXPECT_TRUE(r.ok || !r.changed) << joined(c.args);
    }
}

// Refusals that depend on what the image already holds.
TEST(EditByName, TheEditRulesRefuseWhatTheInputForbids) {
    // Unlike the first test, this test edits one image cumulatively: the three accepted edits
    // below build the Line, Digi and 48 kHz state that every case then runs against.
    const std::vector<link::ModelEntry> catalogue = {{0x51000076, 0x01, "BRASS 76", ""}};
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(units::applyEdit(image, {"2", "input", "line"}, catalogue).ok);
    ASSERT_TRUE(units::applyEdit(image, {"3", "input", "digi", "aes-right"}, catalogue).ok);
    ASSERT_TRUE(units::applyEdit(image, {"unit", "rate", "48"}, catalogue).ok);
    // Every case, including the accepted "already off" one, must leave the image equal to this
    // copy and report no change.
    const ParameterImage before = image;
    const Case cases[] = {
        {{"2", "harmonics", "3"}, false, "not available with the Line input"},
        {{"2", "model", "brass", "76"}, false, "not available on the Line input"},
        {{"3", "highpass", "on"}, false, "cannot be switched on the Digi input"},
        {{"1", "model", "brass", "76"}, false, "not available at the unit's sample rate"},
        {{"1", "model", "nothing"}, false, "no model named"},
        {{"1", "phantom", "off"}, true, "already off"},
    };
    // The cases share one image, so any case that altered it would skew the cases after it; the
    // equality check after each case catches that straight away.
    for (const Case& c : cases) {
        const units::EditResult r = units::applyEdit(image, c.args, catalogue);
        EXPECT_EQ(r.ok, c.ok) << joined(c.args) << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << joined(c.args) << ": " << r.message;
        EXPECT_FALSE(r.changed) << joined(c.args);
        EXPECT_EQ(image, before) << joined(c.args);
    }
}

}  // namespace
}  // namespace quadrel::test
