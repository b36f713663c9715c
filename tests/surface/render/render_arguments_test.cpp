// quadrel-render's command line: what each option puts into the request, and
// the numbers, channels and values it refuses instead of half-reading them.
#include "surface/render/render_arguments.h"

#include <gtest/gtest.h>

#include "surface/widgets/widget_window.h"

namespace quadrel::surface {
namespace {

// All the options at once, so that each must land in its own field of the request. Channel numbers
// are given from 1, and a repeated --link fills a separate channel each time.
TEST(RenderArguments, OptionsFillTheRequest) {
    const RenderArguments parsed = parseRenderArguments(
        {"out.png", "--shrunk", "--reserved", "--lock", "--name", "DESK", "--edit", "1 gain 52",
         "--meter", "2=40.5", "--clip", "3=held", "--saver", "4", "--link", "1=12", "--link", "2=0"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.out, "out.png");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.viewKind, kShrunkView);
    EXPECT_EQ(r.shownAs, ShownAs::Reserved);
    EXPECT_TRUE(r.lock);
    EXPECT_EQ(r.unitName, "DESK");
    // The one --edit string is split at its spaces into a single edit of three words.
    EXPECT_EQ(r.edits, (std::vector<std::vector<std::string>>{{"1", "gain", "52"}}));
    // "--meter 2=40.5" lands in slot 1, because channel 2 is the second array slot; channels not
    // named stay at 0.
    EXPECT_EQ(r.meters, (std::array<double, 4>{0, 40.5, 0, 0}));
    EXPECT_EQ(r.clips[2], units::ClipState::Held);
    // --saver takes a bare channel number rather than CH=VALUE, so "4" lights the last of the four
    // slots.
    EXPECT_EQ(r.saverLit, (std::array<bool, 4>{false, false, false, true}));
    // "--link 2=0" writes 0, the same as the default, so only the first slot shows a change.
    EXPECT_EQ(r.links, (std::array<int, 4>{12, 0, 0, 0}));
}

TEST(RenderArguments, NumbersWithTrailingTextAndOutOfRangeValuesAreRefused) {
    // The whole error text is compared, so rewording a refusal breaks this table. Channels 0 and 5
    // lie outside 1 to 4, and bus values 17 and -1 are refused while 12 and 0 are taken. Text
    // after the digits is refused in the channel part and in the value part alike.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"out.png", "--saver", "2abc"}, "no channel 2abc"},
        {{"out.png", "--saver", "5"}, "no channel 5"},
        {{"out.png", "--saver", ""}, "no channel "},
        {{"out.png", "--link", "12abc=3"}, "expected CH=VALUE: 12abc=3"},
        {{"out.png", "--link", "1=12abc"}, "no bus 12abc"},
        {{"out.png", "--link", "1=17"}, "no bus 17"},
        {{"out.png", "--link", "1=-1"}, "no bus -1"},
        {{"out.png", "--link", "1"}, "expected CH=VALUE: 1"},
        {{"out.png", "--meter", "0=10"}, "expected CH=VALUE: 0=10"},
        {{"out.png", "--meter", "1=12abc"}, "no meter level 12abc"},
        {{"out.png", "--meter", "1="}, "no meter level "},
        {{"out.png", "--clip", "1=amber"}, "clip is red or held: amber"},
        {{"out.png", "--live", "10.77.0"}, "not an address: 10.77.0"},
        {{"out.png", "--name"}, "--name needs a value"},
        {{"out.png", "--wide"}, "unknown option --wide"},
        {{}, "no output file"},
    };
    for (const auto& c : cases) {
        const RenderArguments parsed = parseRenderArguments(c.args);
        // The trace shows the second and the last argument, and only when there are at least two,
        // so the empty-argument case indexes nothing.
        EXPECT_EQ(parsed.error, c.error) << (c.args.size() > 1 ? c.args[1] + " " + c.args.back() : "");
    }
}

}  // namespace
}  // namespace quadrel::surface
