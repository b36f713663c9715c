/*
 * Holds the Tavo editor's layout as a fixed table of layout strings with frames, registers the
 * view classes those strings name, and builds the view tree from that table.
 * registerTavoViewClasses must run on the factory before buildTavoEditorView, because
 * createFromLayout makes each view through the factory by the class name in its string. The tree
 * is one root of kEditorWidth x kEditorHeight whose children follow the table's order.
 */
#include "plugin/tavo/tavo_editor_layout.h"

#include <array>

#include "plugin/framework/control_editors.h"
#include "plugin/framework/layout_parser.h"
#include "plugin/tavo/tavo_buttons.h"
#include "plugin/tavo/tavo_dial.h"
#include "plugin/tavo/tavo_indicator_views.h"
#include "plugin/tavo/tavo_text_views.h"

namespace quadrel::plugin {

namespace {

namespace fw = framework;

// Turns a width and height into the Rect's right and bottom edges: at(270, 58, 55, 51) gives {270,
// 58, 325, 109}.
constexpr surface::Rect at(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// The element count in the type must match the entries. More entries do not compile, while fewer
// leave value-initialised items at the end, with an empty layout string and an all-zero frame. The
// class name after '!' must be one registered in registerTavoViewClasses. Two views may carry the
// same second code: 'Harm' and 'Har2' both carry 'harm', and 'Gain' and 'Gai2' both carry 'gain'.
constexpr std::array<TavoLayoutItem, 16> kLayout{{
    {"!BackgroundPictView[('NoID') (`PictureID` 512)]", at(0, 0, 360, 230)},
    {"!PictDialControlEditor[('Harm')('harm')(`BasePictureID` 513 `NumberOfPictures` 16 `NormalDragMultiplyer` 4 "
     "`CommandDrawMultiplyer` 1 `CW` 150 `CCW` 150)]",
     at(270, 58, 55, 51)},
    {"!PictButton[('Phan')('phan')(`BasePictureID` 514)]", at(96, 71, 17, 17)},
    {"!PictButton[('Phas')('phas')(`BasePictureID` 515)]", at(96, 101, 17, 17)},
    {"!PictButton[('Hipf')('hipf')(`BasePictureID` 516)]", at(96, 131, 17, 17)},
    {"!PictButton[('Hizz')('hizz')(`BasePictureID` 517)]", at(96, 161, 17, 17)},
    {"!PictButton[('Sess')('sess')(`BasePictureID` 518)]", at(168, 150, 17, 17)},
    {"!ZemTextCustomPopupEditor[('Prea')('prea')(`FontType` 3 `FontSize` 9 `FontFace` 0 `BackgroundPictID` 519)]",
     at(198, 21, 91, 17)},
    {"!ZemTextCustomPopupEditor[('Link')('link')(`FontType` 3 `FontSize` 9 `FontFace` 0 `BackgroundPictID` 520)]",
     at(282, 149, 31, 17)},
    {"!ZemTextCustomPopupEditor[('Har2')('harm')(`FontType` 3 `FontSize` 9 `FontFace` 0 `BackgroundPictID` 521)]",
     at(273, 122, 49, 17)},
    {"!PictBackgroundTextEditor[('Gai2')('gain')(`TextColor` 0 0 0 `TextSize` 9 `TextFont` `Helvetica` "
     "`TextAlignment` `centered` `BackgroundPictID` 522)]",
     at(165, 122, 48, 17)},
    {"!PictDialControlEditor[('Gain')('gain')(`BasePictureID` 523 `NumberOfPictures` 15 `NormalDragMultiplyer` 4 "
     "`CommandDrawMultiplyer` 1 `CW` 150 `CCW` 150 `Modes` 2)]",
     at(151, 46, 77, 73)},
    {"!InputButton[('Ipty')('ipty')(`BackgroundPictID` 525)]", at(99, 21, 29, 33)},
    {"!TvGainMeterView[('mtr1')(`BackgroundGWorldPictID` 527 `ForegroundGWorldPictID` 526)]", at(35, 45, 9, 130)},
    {"!TvClipView[('clp1')(`ForegroundGWorldPictID` 528 `NumStates` 3)]", at(33, 18, 13, 13)},
    {"!TvClipView[('ssv1')(`ForegroundGWorldPictID` 529 `NumStates` 2)]", at(196, 151, 13, 13)},
}};

// The creator captures nothing and builds a V from the placement, so every registered view class
// needs a constructor taking const ViewPlacement&.
template <class V>
fw::ViewFactory::Creator make() {
    return [](const fw::ViewPlacement& p) -> std::unique_ptr<fw::View> { return std::make_unique<V>(p); };
}

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const TavoLayoutItem> tavoEditorLayout() { return kLayout; }

// These names are matched against the class names in the kLayout strings. A layout class with no
// registration here cannot be made, and its view is then left out of the tree.
void registerTavoViewClasses(fw::ViewFactory& factory) {
    factory.registerClass("PictButton", make<CZemPictButton>());
    factory.registerClass("InputButton", make<CZemInputButton>());
    factory.registerClass("PictDialControlEditor", make<CZemDialControlEditor>());
    factory.registerClass("PictBackgroundTextEditor", make<CTavoTextEditor>());
    factory.registerClass("ZemTextCustomPopupEditor", make<CZemTextCustomPopupEditor>());
    factory.registerClass("TvGainMeterView", make<CTavoMeterView>());
    factory.registerClass("TvClipView", make<CTavoClipView>());
    factory.registerClass("ClippingView", make<fw::ClippingView>());
    factory.registerClass("BackgroundPictView", make<fw::BackgroundPictView>());
    factory.registerTextStyle("labels", 3, -42);
}

std::unique_ptr<fw::View> buildTavoEditorView(const fw::ViewFactory& factory) {
    // The root carries no view id and covers the whole editor, so every child frame is in editor
    // coordinates.
    auto root = std::make_unique<fw::View>(fw::kNoViewId);
    root->setFrame(at(0, 0, kEditorWidth, kEditorHeight));
    // Items the factory cannot make are dropped silently. The others are added in table order, so
    // the background becomes the first child.
    for (const TavoLayoutItem& item : kLayout)
        if (auto view = fw::createFromLayout(factory, item.layout, item.frame)) root->addChild(std::move(view));
    return root;
}

}  // namespace quadrel::plugin
