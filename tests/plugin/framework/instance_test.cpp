// The instance as an adapter drives it: control setting and its reports,
// meters, the editor's views and the framework's processing.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/plugin/framework/test_plugin.h"

namespace quadrel::plugin::framework {
namespace {

using testing::TestInstance;
using testing::TestPlugin;

// Index 0 and index 5 both give null around four controls, and indexOf reports an unknown id as 0,
// so 0 serves as "no control".
TEST(Instance, TheStandardBypassIsControlOne) {
    TestPlugin p;
    const ControlTable& t = p.instance->controls();
    ASSERT_EQ(t.count(), 4);
    EXPECT_EQ(t.at(kBypassIndex)->id(), kBypassId);
    EXPECT_EQ(t.at(kBypassIndex)->name(31), "Master Bypass");
    EXPECT_EQ(t.at(kBypassIndex)->kind(), ControlKind::OnOff);
    EXPECT_EQ(t.indexOf(fourCharCode("gain")), TestInstance::kGain);
    EXPECT_EQ(t.indexOf(fourCharCode("none")), 0);
    EXPECT_EQ(t.at(0), nullptr);
    EXPECT_EQ(t.at(5), nullptr);
}

// A new table already holds the bypass, so the first added control lands at index 2. A taken id or
// an id of 0 gives index 0, and emplace gives null instead.
TEST(Instance, ATakenControlIdIsRefused) {
    ControlTable t;
    EXPECT_EQ(t.add(std::make_unique<OnOffControl>(fourCharCode("phan"), "A", false)), 2);
    EXPECT_EQ(t.add(std::make_unique<OnOffControl>(fourCharCode("phan"), "B", false)), 0);
    EXPECT_EQ(t.emplace<OnOffControl>(kBypassId, "C", false), nullptr);
    EXPECT_EQ(t.add(std::make_unique<OnOffControl>(0, "D", false)), 0);
    EXPECT_EQ(t.count(), 2);
}

// sets records every call on an existing control, while changed records only calls that alter the
// kept value. Phantom set to kControlMax and then 5 stays on, so it is reported once; gain set to
// 100 twice is also reported once; index 9 appears in neither list.
TEST(Instance, AChangeIsReportedOnlyWhenTheKeptValueChanges) {
    TestPlugin p;
    TestInstance& i = *p.instance;
    i.hostSetControl(TestInstance::kPhantom, kControlMax);
    i.hostSetControl(TestInstance::kPhantom, 5);  // still on
    i.hostSetControl(TestInstance::kGain, 100);
    i.hostSetControl(TestInstance::kGain, 100);
    i.hostSetControl(9, 0);                       // no such control
    EXPECT_EQ(i.changed, (std::vector<int>{TestInstance::kPhantom, TestInstance::kGain}));
    EXPECT_EQ(i.sets, (std::vector<int>{3, 3, 4, 4}));
}

// A value set by the instance itself goes through the same change report as one set by the host.
TEST(Instance, ThePlugInsOwnSettingReportsToo) {
    TestPlugin p;
    p.instance->set(TestInstance::kInput, discreteToControl(1, 3));
    EXPECT_EQ(p.instance->changed, (std::vector<int>{TestInstance::kInput}));
}

// hostUpdateMeters copies nextReading into the meter, which then keeps it. The only meter sits at
// 1, since meter(2) gives null.
TEST(Instance, MeterReadingsAreKeptUntilTheNextUpdate) {
    TestPlugin p;
    p.instance->nextReading = {33554432 * 63, true};
    p.instance->hostUpdateMeters();
    const Meter* m = p.instance->controls().meter(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "Meter");
    EXPECT_EQ(m->reading().level, 33554432 * 63);
    EXPECT_TRUE(m->reading().clip);
    EXPECT_EQ(p.instance->controls().meter(2), nullptr);
}

// With no editor open there are no views, so lookups give null and redraw requests do nothing.
TEST(Instance, ViewsAreFoundAndRedrawnByIdWhileTheEditorIsOpen) {
    TestPlugin p;
    TestInstance& i = *p.instance;
    EXPECT_EQ(i.findView(fourCharCode("Harm")), nullptr);
    i.redrawViews(fourCharCode("Harm"));  // no editor: nothing to do

    View* root = i.hostOpenEditor(p.group.viewFactory());
    ASSERT_NE(root, nullptr);
    // Marks every child as drawn, so that any needsRedraw seen afterwards comes only from
    // redrawViews.
    for (const auto& child : root->children()) child->markDrawn();
    View* harm = i.findView(fourCharCode("Harm"));
    ASSERT_NE(harm, nullptr);
    EXPECT_EQ(harm->controlId(), fourCharCode("harm"));
    EXPECT_EQ(harm, root->children()[0].get());  // the first in the tree

    // Redraw marks every view with the id: children 0 and 2 both carry 'Harm', so both are marked
    // and child 1 is not.
    i.redrawViews(fourCharCode("Harm"));
    EXPECT_TRUE(root->children()[0]->needsRedraw());
    EXPECT_FALSE(root->children()[1]->needsRedraw());  // 'Har2'
    EXPECT_TRUE(root->children()[2]->needsRedraw());

    // Closing the editor drops the views, so the same id is no longer found.
    i.hostCloseEditor();
    EXPECT_EQ(i.findView(fourCharCode("Harm")), nullptr);
}

// The input's third field, 3, is taken as the samples in use out of 4. The first output receives
// samples 1 to 3 copied, the second gets three zeros, the fourth sample of each keeps its 9, and
// both outputs' counts become 3.
TEST(Instance, TheFrameworksProcessingPassesInputsOnAndSilencesTheRest) {
    TestPlugin p;
    std::array<float, 4> in{1, 2, 3, 4};
    std::array<float, 4> out1{9, 9, 9, 9};
    std::array<float, 4> out2{9, 9, 9, 9};
    std::array<AudioChannel, 1> inputs{{{in.data(), 4, 3}}};
    std::array<AudioChannel, 2> outputs{{{out1.data(), 4, 0}, {out2.data(), 4, 0}}};
    AudioBlock block{inputs, outputs};
    p.instance->hostRender(block);
    EXPECT_EQ(out1, (std::array<float, 4>{1, 2, 3, 9}));
    EXPECT_EQ(out2, (std::array<float, 4>{0, 0, 0, 9}));
    EXPECT_EQ(outputs[0].count, 3u);
    EXPECT_EQ(outputs[1].count, 3u);
}

}  // namespace
}  // namespace quadrel::plugin::framework
