// The tool's two tables: the shared setdata entries in the order the tool
// loads them, with the adjustment entries and the names the list shows.
#include "k72setdata.h"

namespace {

const SetdataEntry& wax(int i) { return setdata_wax[i]; }
const SetdataEntry& dye(int i) { return setdata_dye[i]; }

// Indexes into the shared lists (sending order of the driver).
enum { GMS, GMD, TCT, RCT, HAT, PRE, CKP, CCD, ACT, LCT, ECT, CND, PTR };

const SetdataToolRow kColorRows[] = {
    {&wax(CND), u"Color Print Condition"},
    {&wax(GMS), u"Color GMS"},
    {&wax(GMD), u"Color GMD"},
    {&wax(TCT), u"Color TCT"},
    {&wax(RCT), u"Color RCT"},
    {&wax(HAT), u"Color HAT"},
    {&wax(PRE), u"Color PRE"},
    {&setdata_wax_adj, u"Color ADJ"},
    {&wax(CKP), u"Color CKP"},
    {&wax(CCD), u"Color CCD"},
    {&wax(ACT), u"Color ACT"},
    {&wax(LCT), u"Color LCT"},
    {&wax(ECT), u"Color ETC"},
    {&wax(PTR), u"Color P-TR"},
};

const SetdataToolRow kPhotoRows[] = {
    {&dye(CND), u"Photo Print Condition"},
    {&dye(GMS), u"Photo GMS"},
    {&dye(GMD), u"Photo GMD"},
    {&dye(TCT), u"Photo TCT"},
    {&dye(RCT), u"Photo RCT"},
    {&dye(HAT), u"Photo HAT"},
    {&dye(PRE), u"Photo PRE"},
    {&setdata_dye_adj, u"Photo ADJ"},
    {&dye(CKP), u"Photo CKP"},
    {&dye(CCD), u"Photo CCD"},
    {&dye(ACT), u"Photo ACT"},
    {&dye(LCT), u"Photo LCT"},
    {&dye(ECT), u"Photo ETC"},
};

}  // namespace

const SetdataTable setdata_color_table = {kColorRows, static_cast<int>(sizeof(kColorRows) / sizeof(kColorRows[0]))};
const SetdataTable setdata_photo_table = {kPhotoRows, static_cast<int>(sizeof(kPhotoRows) / sizeof(kPhotoRows[0]))};
