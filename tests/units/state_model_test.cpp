// The unit record's stored layout, packed text, and the edit rules on a
// parameter image.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "units/edits.h"
#include "protocol/packed_text.h"
#include "units/parameter_image.h"
#include "units/unit_record.h"

namespace quadrel::units {
namespace {

using namespace channel_word;

// ---- UnitRecord ---------------------------------------------------------------

// 192.168.0.10, status 100, "QUADREL 7   ", identifier 0x51AD0003, address unknown.
std::array<std::uint8_t, kUnitRecordSize> recordFixture() {
    // Byte layout the test fixes for a record: address octets in bytes 0–3 in dotted order, status
    // at 64, twelve name bytes from 68, identifier at 84–87 low byte first, the address-unknown
    // flag at 88, and every other byte zero.
    std::array<std::uint8_t, kUnitRecordSize> b{};
    b[0] = 192, b[1] = 168, b[2] = 0, b[3] = 10;
    // Status byte 100 is what decode must map to UnitStatus::Available, as recordOfFixture shows.
    b[64] = 100;
    const std::string name = "QUADREL 7   ";
    for (std::size_t i = 0; i < name.size(); ++i) b[68 + i] = static_cast<std::uint8_t>(name[i]);
    // The identifier 0x51AD0003 is stored little-endian, so 0x03 comes first and 0x51 last.
    b[84] = 0x03, b[85] = 0x00, b[86] = 0xAD, b[87] = 0x51;
    b[88] = 1;
    return b;
}

// The same record built through its fields, so that encode and decode are each checked against the
// byte fixture, one in each direction.
UnitRecord recordOfFixture() {
    UnitRecord r;
    r.address = Ipv4Address::fromOctets(192, 168, 0, 10);
    r.status = UnitStatus::Available;
    r.setName("QUADREL 7   ");
    r.identifier = 0x51AD0003u;
    r.addressUnknown = 1;
    return r;
}

TEST(UnitRecordLayout, EncodesAndDecodesByteExact) {
    const auto fixture = recordFixture();
    std::array<std::uint8_t, kUnitRecordSize> out;
    // Filling with 0xEE means any byte the encoder skips would differ from the fixture's zeros.
    out.fill(0xEE);  // every byte must be written
    recordOfFixture().encode(out);
    EXPECT_EQ(out, fixture);

    // Decoding must give back a record equal to the built one, with the name's trailing blanks
    // kept.
    const UnitRecord back = UnitRecord::decode(fixture);
    EXPECT_EQ(back, recordOfFixture());
    EXPECT_EQ(back.nameText(), "QUADREL 7   ");
}

TEST(UnitRecordLayout, UnusedBytesAreNotCarried) {
    // Bytes at both ends of each unused span (4–63 and 92–127) are set; decode must drop them, so
    // that a round trip gives the zeroed fixture again.
    auto fixture = recordFixture();
    fixture[4] = 0x5A;
    fixture[63] = 0x5A;
    fixture[92] = 0x5A;
    fixture[127] = 0x5A;
    std::array<std::uint8_t, kUnitRecordSize> out{};
    UnitRecord::decode(fixture).encode(out);
    EXPECT_EQ(out, recordFixture());
}

TEST(UnitRecordLayout, NameIsCutToTwelveAndZeroFilled) {
    UnitRecord r;
    // From sixteen characters only the first twelve are kept, and the rest of the name array is
    // zero; a shorter name is followed by zeros, so no bytes from an earlier, longer name remain.
    r.setName("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.nameText(), "ABCDEFGHIJKL");
    for (std::size_t i = 12; i < r.name.size(); ++i) EXPECT_EQ(r.name[i], '\0') << i;
    r.setName("AB");
    EXPECT_EQ(r.nameText(), "AB");
    EXPECT_EQ(r.name[2], '\0');
}

// ---- packed text ----------------------------------------------------------------

TEST(PackedText, TwelveCharacterModelNameFillsThreeWordsWithoutTerminator) {
    ParameterImage image;
    // Word 14 is channel 1's model name. Setting it to all ones shows whether setModel for channel
    // 0 writes past its own four words (10–13).
    image[word::modelName(1)] = 0xFFFFFFFFu;  // the neighbouring channel's slot
    ASSERT_TRUE(setModel(image, 0, "ABCDEFGHIJKL", 7));
    // Four characters go in each word with the first character in the low byte, so "ABCD" becomes
    // 0x44434241. Twelve characters fill the three words exactly, with no terminator, and the
    // model id follows in the fourth word.
    EXPECT_EQ(image[10], 0x44434241u);
    EXPECT_EQ(image[11], 0x48474645u);
    EXPECT_EQ(image[12], 0x4C4B4A49u);
    EXPECT_EQ(image[13], 7u);
    EXPECT_EQ(image[14], 0xFFFFFFFFu);
    EXPECT_EQ(image.modelName(0), "ABCDEFGHIJKL");
    EXPECT_EQ(image.modelLabel(0), "ABCDEFGHIJKL");
}

TEST(PackedText, ModelNamesAreBlankPaddedChannelNamesZeroPadded) {
    ParameterImage image;
    ASSERT_TRUE(setModel(image, 2, "AB", 9));
    // Model names are padded with spaces (0x20) to twelve characters, so "AB" reads back with ten
    // trailing blanks.
    EXPECT_EQ(image[word::modelName(2)], 0x20204241u);
    EXPECT_EQ(image[word::modelName(2) + 1], 0x20202020u);
    EXPECT_EQ(image[word::modelName(2) + 2], 0x20202020u);
    EXPECT_EQ(image.modelName(2), "AB          ");

    // The all-ones third word checks that a channel name zero-fills every word it does not use,
    // instead of leaving old bytes behind.
    image[word::channelName(3) + 2] = 0xFFFFFFFFu;  // stale bytes of a longer name
    ASSERT_TRUE(setChannelName(image, 3, "Vox"));
    EXPECT_EQ(image[word::channelName(3)], 0x00786F56u);
    EXPECT_EQ(image[word::channelName(3) + 1], 0u);
    EXPECT_EQ(image[word::channelName(3) + 2], 0u);
    EXPECT_EQ(image.channelName(3), "Vox");

    // Unit text keeps only twelve characters, so "Stage left 12 and more" becomes "Stage left 1".
    ASSERT_TRUE(setUnitText(image, "Stage left 12 and more"));
    EXPECT_EQ(image.unitText(), "Stage left 1");
}

TEST(PackedText, UnpackStopsAtZeroOrLength) {
    // The zero bytes in the second word end the text at six characters even though the length is
    // 12. With length 3 the count stops first, in the middle of a word.
    const std::array<std::uint32_t, 3> words = {0x44434241u, 0x00004645u, 0x4C4B4A49u};
    EXPECT_EQ(link::unpackText(words, 12), "ABCDEF");
    EXPECT_EQ(link::unpackText(words, 3), "ABC");
}

TEST(PackedText, FlatIsShownForNoModel) {
    ParameterImage image;
    EXPECT_EQ(image.modelLabel(0), "FLAT");
    ASSERT_TRUE(setModel(image, 0, "BRASS 76", 0x51000076));
    EXPECT_EQ(image.modelLabel(0), "BRASS 76    ");
    // A model id of 0 means FLAT: the given name is ignored and all four words are zeroed, which
    // modelLabel reads back as "FLAT".
    ASSERT_TRUE(setModel(image, 0, "ignored", 0));  // id 0 is FLAT: four zero words
    for (std::size_t w = word::modelName(0); w <= word::modelId(0); ++w) EXPECT_EQ(image[w], 0u);
    EXPECT_EQ(image.modelLabel(0), "FLAT");
}

// ---- edit rules -----------------------------------------------------------------

struct EditCase {
    const char* what;
    std::function<void(ParameterImage&)> edit;
    std::function<void(const ParameterImage&)> check;
};

// Each EditCase is applied to a fresh default image and then checked; the case's what string names
// the test.
class EditRules : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditRules, Case) {
    ParameterImage image = ParameterImage::defaultImage();
    GetParam().edit(image);
    GetParam().check(image);
}

const EditCase kEditCases[] = {
    {"typed90dBIntoMic",
     [](ParameterImage& im) { setGain(im, 0, 90, GainSource::Typed); },
     [](const ParameterImage& im) {
         // Typed 90 dB clamps to the Mic maximum: code 66, shown as +80 dB. Mic codes count from
         // +14 dB at code 0, so code = dB − 14 within the range.
         EXPECT_EQ(micCode(im.channelWord(0)), 66u);
         EXPECT_EQ(gainLabel(im.channelWord(0)), "+80dB");
     }},
    {"typedMinus20IntoLine",
     [](ParameterImage& im) {
         setInput(im, 1, Input::Line);
         setGain(im, 1, -20, GainSource::Typed);
     },
     [](const ParameterImage& im) {
         // Line codes count from −10 dB at code 0, so typed −20 dB clamps to code 0.
         EXPECT_EQ(lineCode(im.channelWord(1)), 0u);
         EXPECT_EQ(gainLabel(im.channelWord(1)), "-10dB");
     }},
    {"lowMicGainClampsTo14",
     [](ParameterImage& im) { setGain(im, 2, 3, GainSource::Knob); },
     [](const ParameterImage& im) {
         // A knob value of 3 dB is below the Mic floor, so it clamps to code 0, which is +14 dB.
         EXPECT_EQ(micCode(im.channelWord(2)), 0u);
         EXPECT_EQ(gainLabel(im.channelWord(2)), "+14dB");
     }},
    {"lineGainAbove32ClampsOnDigi",
     [](ParameterImage& im) {
         setInput(im, 2, Input::Digi, 3);
         setGain(im, 2, 40, GainSource::Plugin);
     },
     [](const ParameterImage& im) {
         // On Digi the gain goes to the line field. Its top is code 42, shown as 32 dB, so the 40
         // dB asked for is clamped, and the label has no plus sign.
         EXPECT_EQ(lineCode(im.channelWord(2)), 42u);
         EXPECT_EQ(micCode(im.channelWord(2)), 0u);  // the other field keeps its value
         EXPECT_EQ(gainLabel(im.channelWord(2)), "32dB");
     }},
    {"micGainSurvivesTripToLine",
     [](ParameterImage& im) {
         // Mic and line gains sit in separate fields. 34 dB sets mic code 20; after switching to
         // Line, 5 dB sets line code 15 (5 + 10) while mic code 20 stays, so going back to Mic
         // shows +34 dB again.
         setGain(im, 3, 34, GainSource::Typed);  // code 20
         setInput(im, 3, Input::Line);
         setGain(im, 3, 5, GainSource::Typed);
         setInput(im, 3, Input::Mic);
     },
     [](const ParameterImage& im) {
         EXPECT_EQ(micCode(im.channelWord(3)), 20u);
         EXPECT_EQ(lineCode(im.channelWord(3)), 15u);
         EXPECT_EQ(gainLabel(im.channelWord(3)), "+34dB");
     }},
    {"ether2",
     [](ParameterImage& im) { setInput(im, 0, Input::Digi, 1); },
     [](const ParameterImage& im) {
         EXPECT_EQ(input(im.channelWord(0)), Input::Digi);
         // The input field is bits 13–14 and Digi stores 2 there; the chosen digital source sits
         // in its own field, read by source().
         EXPECT_EQ(field(im.channelWord(0), 13, 2), 2u);
         EXPECT_EQ(source(im.channelWord(0)), 1u);
         EXPECT_EQ(digitalSourceName(1), "ETHER 2");
     }},
    {"aesRightThenLineKeepsSource",
     [](ParameterImage& im) {
         setInput(im, 0, Input::Digi, 17);
         EXPECT_EQ(field(im.channelWord(0), 13, 2), 2u);
         // Leaving Digi for Line rewrites only the input field, to 1, so source 17 stays in the
         // word.
         setInput(im, 0, Input::Line);
     },
     [](const ParameterImage& im) {
         EXPECT_EQ(field(im.channelWord(0), 13, 2), 1u);
         EXPECT_EQ(source(im.channelWord(0)), 17u);
         EXPECT_EQ(digitalSourceName(17), "AES RIGHT");
     }},
    {"harmonicsRefusedOnLine",
     [](ParameterImage& im) {
         // On Mic, harmonics above 15 are clamped to 15 and accepted. Once the channel is on Line
         // the call returns false, and the image, compared as a whole, is left unchanged.
         EXPECT_TRUE(setHarmonics(im, 1, 20));  // clamped to 15
         setInput(im, 1, Input::Line);
         const ParameterImage before = im;
         EXPECT_FALSE(setHarmonics(im, 1, 3));
         EXPECT_EQ(im, before);
     },
     [](const ParameterImage& im) { EXPECT_EQ(harmonics(im.channelWord(1)), 15u); }},
    {"sampleRate192KeepsClockBits",
     [](ParameterImage& im) {
         // Bits 16–31 here are not clock or rate fields and must survive. 0x8 is the
         // external-clock flag and 0x2 the source, which clockLabel names "AES".
         im[word::kUnit] = 0xABCD0000u | 0x8u | 0x2u;  // AES external, carried high bits
         setSampleRate(im, 5);
     },
     [](const ParameterImage& im) {
         // Setting rate index 5 writes only the rate field at bit 4; every other bit of the unit
         // word is kept.
         EXPECT_EQ(im.unitWord(), 0xABCD0000u | 0x8u | 0x2u | (5u << 4));
         EXPECT_EQ(im.sampleRateIndex(), 5u);
         EXPECT_EQ(clockLabel(im.unitWord()), "AES");
     }},
    {"internalKeepsLastSource",
     [](ParameterImage& im) {
         setSampleRate(im, 3);
         // Switching back to the internal clock clears the external flag but keeps source 4 and
         // the rate set earlier.
         setClock(im, true, 4);
         EXPECT_EQ(clockLabel(im.unitWord()), "Word75");
         setClock(im, false);
     },
     [](const ParameterImage& im) {
         EXPECT_FALSE(im.externalClock());
         EXPECT_EQ(im.clockSource(), 4u);
         EXPECT_EQ(im.sampleRateIndex(), 3u);
         EXPECT_EQ(clockLabel(im.unitWord()), "INTERNAL");
     }},
};

// Each instantiated test takes its case's what string as its name; gtest accepts only letters,
// digits and underscores there, so the strings have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, EditRules, ::testing::ValuesIn(kEditCases),
                         [](const auto& p) { return std::string(p.param.what); });

TEST(EditRulesSwitches, HighPassCannotBeSwitchedOnDigi) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(setInput(image, 1, Input::Digi, 5));
    const ParameterImage before = image;
    // The refused toggle returns false, and the image, compared as a whole, is unchanged.
    EXPECT_FALSE(toggleSwitch(image, 1, Switch::HighPass));
    EXPECT_EQ(image, before);
    // The other switches still work on Digi.
    EXPECT_TRUE(toggleSwitch(image, 1, Switch::Phase));
    EXPECT_TRUE(flag(image.channelWord(1), bit::kPhase));
}

TEST(EditRulesSwitches, EachSwitchFlipsItsOwnBit) {
    const struct {
        Switch which;
        int bitIndex;
    } cases[] = {{Switch::HiZ, 28}, {Switch::HighPass, 29}, {Switch::Phase, 30},
                 {Switch::Phantom, 31}, {Switch::SessionSaver, 27}};
    for (const auto& c : cases) {
        ParameterImage image = ParameterImage::defaultImage();
        const std::uint32_t before = image.channelWord(2);
        ASSERT_TRUE(toggleSwitch(image, 2, c.which));
        // Each toggle flips exactly its own bit, shown by XOR against the word before, and a
        // second toggle restores the word.
        EXPECT_EQ(image.channelWord(2), before ^ (1u << c.bitIndex)) << c.bitIndex;
        ASSERT_TRUE(toggleSwitch(image, 2, c.which));
        EXPECT_EQ(image.channelWord(2), before) << c.bitIndex;
    }
}

TEST(EditRulesSessionSaver, SwitchingOffClearsOnlyThatChannelsIndicator) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(toggleSwitch(image, 1, Switch::SessionSaver));  // on
    // The indicator has one byte per channel, with channel 0 in the low byte, so switching channel
    // 1's session saver off clears byte 1 (0x02) and no other.
    image[word::kSessionSaverIndicator] = 0x04030201u;
    ASSERT_TRUE(toggleSwitch(image, 1, Switch::SessionSaver));  // off
    EXPECT_FALSE(flag(image.channelWord(1), bit::kSessionSaver));
    EXPECT_EQ(image[word::kSessionSaverIndicator], 0x04030001u);

    // Switching it on leaves the indicator alone.
    ASSERT_TRUE(toggleSwitch(image, 2, Switch::SessionSaver));
    // Switching channel 2 on leaves its byte, 0x03, as it was.
    EXPECT_EQ(image[word::kSessionSaverIndicator], 0x04030001u);
}

TEST(EditRulesSessionSaver, KnobAndPluginGainClearTheIndicatorTypedGainDoesNot) {
    const struct {
        GainSource source;
        std::uint32_t indicatorAfter;
    } cases[] = {{GainSource::Knob, 0x0A0B000Du},
                 {GainSource::Plugin, 0x0A0B000Du},
                 {GainSource::Typed, 0x0A0B0C0Du}};
    for (const auto& c : cases) {
        ParameterImage image = ParameterImage::defaultImage();
        image[word::kSessionSaverIndicator] = 0x0A0B0C0Du;
        ASSERT_TRUE(setGain(image, 1, 40, c.source));
        EXPECT_EQ(image[word::kSessionSaverIndicator], c.indicatorAfter)
            << static_cast<int>(c.source);
        // 40 dB on Mic gives code 26 (40 − 14), whichever source set it.
        EXPECT_EQ(micCode(image.channelWord(1)), 26u);
    }
}

TEST(EditRulesReset, ResetChannelKeepsInputSourceAndCarriedBits) {
    ParameterImage image = ParameterImage::defaultImage();
    // Everything set: gains, Digi source 9, harmonics, carried bits 24-26, all switches.
    image.channelWord(3) = 0xFFFFFFFFu;
    image.channelWord(3) = withField(image.channelWord(3), 13, 2, 2);
    image.channelWord(3) = withField(image.channelWord(3), 15, 5, 9);
    ASSERT_TRUE(setModel(image, 3, "VALVE 53", 0x51000053));
    image[word::kSessionSaverIndicator] = 0x11223344u;
    image.channelWord(2) = 0x12345678u;

    ASSERT_TRUE(resetChannel(image, 3));
    const std::uint32_t w = image.channelWord(3);
    EXPECT_EQ(micCode(w), 0u);
    EXPECT_EQ(lineCode(w), 0u);
    EXPECT_EQ(input(w), Input::Digi);
    EXPECT_EQ(source(w), 9u);
    EXPECT_EQ(harmonics(w), 0u);
    EXPECT_EQ(field(w, 24, 3), 7u);
    EXPECT_EQ(field(w, 27, 5), 0u);
    // Reset clears both gains, the harmonics and bits 27–31 (the switches), but keeps the input
    // field, the source and bits 24–26. The model words are zeroed, only channel 3's indicator
    // byte (the top one, 0x11) is cleared, and channel 2's word is left alone.
    EXPECT_EQ(w, (2u << 13) | (9u << 15) | (7u << 24));
    for (std::size_t i = word::modelName(3); i <= word::modelId(3); ++i) EXPECT_EQ(image[i], 0u);
    EXPECT_EQ(image[word::kSessionSaverIndicator], 0x00223344u);
    EXPECT_EQ(image.channelWord(2), 0x12345678u);
}

TEST(DefaultImage, WordsAsAControllerStartsWith) {
    const ParameterImage image = ParameterImage::defaultImage();
    std::array<std::uint32_t, kImageWords> expected{};
    // Word 1 holds 1. The unit text and each channel name start as "unnamed" padded with blanks,
    // at words 2, 26, 30, 34 and 38.
    expected[1] = 1;
    // "unnamed" and five blanks, first character in the low byte.
    const std::uint32_t u0 = 0x616E6E75u;  // "unna"
    const std::uint32_t u1 = 0x2064656Du;  // "med "
    const std::uint32_t u2 = 0x20202020u;  // "    "
    for (std::size_t first : {std::size_t{2}, std::size_t{26}, std::size_t{30}, std::size_t{34},
                              std::size_t{38}}) {
        expected[first] = u0;
        expected[first + 1] = u1;
        expected[first + 2] = u2;
    }
    // Even channels start as 0x80500 and odd ones as 0x88500. The extra bit 15 sets source 1,
    // which digitalSourceName shows as AES RIGHT, against AES LEFT for source 0.
    expected[5] = expected[7] = 0x80500u;
    expected[6] = expected[8] = 0x88500u;
    EXPECT_EQ(image.words, expected);

    EXPECT_EQ(image.unitText(), "unnamed     ");
    for (int c = 0; c < kChannels; ++c) {
        const std::uint32_t w = image.channelWord(c);
        EXPECT_EQ(input(w), Input::Mic);
        EXPECT_EQ(gainLabel(w), "+14dB");
        // The line field has a value from the start, so switching to Line lands on line code 10,
        // which is 0 dB.
        EXPECT_EQ(lineCode(w), 10u);  // 0 dB when switched to Line
        EXPECT_EQ(digitalSourceName(source(w)), c % 2 == 0 ? "AES LEFT" : "AES RIGHT");
        EXPECT_EQ(image.modelLabel(c), "FLAT");
    }
    EXPECT_EQ(clockLabel(image.unitWord()), "INTERNAL");
    EXPECT_EQ(image.sampleRateIndex(), 0u);
}

}  // namespace
}  // namespace quadrel::units
