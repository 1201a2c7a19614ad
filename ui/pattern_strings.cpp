// The instruction texts printed on the maintenance patterns, in English
// and Japanese.
#include "k72/ui.h"
#include "pattern_image.h"

namespace {
using k72::ui::StringEntry;
constexpr LANGID EN = k72::ui::kEnglish;
constexpr LANGID JA = k72::ui::kJapanese;

// The line breaks are part of the layout: draw_text_area calls DrawTextW without word wrapping, so
// a line ends only at \n and one that is too long is not wrapped into its area. Keep new lines
// about as short as their neighbours. An ampersand would print as itself, since DT_NOPREFIX is
// set. Each id has one English and one Japanese entry.
const StringEntry kPatternStrings[] = {
    {IDS_PATTERN_CMYK_TEXT, EN,
     u"This image is printed out for adjustment the\nrelative location of cyan, magenta and yellow.\nFind the next "
     u"value to the closest black-colored\nline combination, then input the adjustment valuies\n"},
    {IDS_PATTERN_CMYK_TEXT, JA,
     u"この画像はシアン、マゼンタ、イエローの\n相対位置を調整するために印刷されます。\n黒い線と最も近く重なる"
     u"組み合わせの\n値を読み取り、調整値を入力してください。\n"},
    {IDS_PATTERN_POSITION_TEXT, EN,
     u"Print once again after\nrotating 180 degrees.\nThen find the next value\nto the closest line-conbination,\n"
     u"and input the Hor. and Vert.\nadjustmentvalues."},
    {IDS_PATTERN_POSITION_TEXT, JA,
     u"ディスクを180度回転させて\nもう一度印刷してください。\n線が最も近く重なる位置の\n値を読み取り、横と縦の\n"
     u"調整値を入力してください。"},
    {IDS_PATTERN_ASPECT_TEXT, EN,
     u"Print once again after\nrotating 90 degrees clockwise.\nThen count the number from the longest line\nto the "
     u"closest line-conbination for both up-down/left-right side,\nand get the values with the +/-.\nFinally sum those "
     u"counts and input it as the Print Length value."},
    {IDS_PATTERN_ASPECT_TEXT, JA,
     u"ディスクを時計回りに90度回転させて\nもう一度印刷してください。\n上下・左右それぞれで、最も長い線から\n"
     u"線が最も近く重なる位置までの数を\n+/-を付けて数えます。\n最後にそれらを合計し、印刷長の値として入力してください。"},
};
// The first member stays empty because this module brings only strings.
const k72::ui::ModuleResources kPatternResources{{}, kPatternStrings};
K72_UI_RESOURCES(kPatternResources);
}  // namespace
