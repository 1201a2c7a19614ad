// The built-in forms and the default driver.
#include "service.h"
#include "k72/strings.h"

namespace k72::spoold {

// Supplies the spooler's fixed data: a list of paper forms and the record of the driver it brings
// itself. The forms are built from a static table at the first call and then shared, so callers
// get a reference to one list that lives as long as the process. The driver record is made anew at
// each call from the library directory, and the caller owns its copy.
const std::vector<FormRec>& builtin_forms() {
  // The standard paper list in paper-size code order (code = position + 1),
  // so that a devmode's paper size indexes it; then the disc form.
  struct Entry {
    const char16_t* name;
    // Width and height in thousandths of a millimetre: A4 is 210000 by 297000, and Letter's 215900
    // is 8.5 inches.
    int32_t cx, cy;
  };
  // A row's place is its meaning. A4 is at index 8 and so has code 9; a row put in or taken out
  // above it would give every later paper a wrong size. The two reserved rows hold codes 48 and 49
  // for that reason.
  static const Entry table[] = {
      {u"Letter", 215900, 279400},
      {u"Letter Small", 215900, 279400},
      {u"Tabloid", 279400, 431800},
      {u"Ledger", 431800, 279400},
      {u"Legal", 215900, 355600},
      {u"Statement", 139700, 215900},
      {u"Executive", 184150, 266700},
      {u"A3", 297000, 420000},
      {u"A4", 210000, 297000},
      {u"A4 Small", 210000, 297000},
      {u"A5", 148000, 210000},
      {u"B4 (JIS)", 257000, 364000},
      {u"B5 (JIS)", 182000, 257000},
      {u"Folio", 215900, 330200},
      {u"Quarto", 215000, 275000},
      {u"10x14", 254000, 355600},
      {u"11x17", 279400, 431800},
      {u"Note", 215900, 279400},
      {u"Envelope #9", 98425, 225425},
      {u"Envelope #10", 104775, 241300},
      {u"Envelope #11", 114300, 263525},
      {u"Envelope #12", 120650, 279400},
      {u"Envelope #14", 127000, 292100},
      {u"C size sheet", 431800, 558800},
      {u"D size sheet", 558800, 863600},
      {u"E size sheet", 863600, 1117600},
      {u"Envelope DL", 110000, 220000},
      {u"Envelope C5", 162000, 229000},
      {u"Envelope C3", 324000, 458000},
      {u"Envelope C4", 229000, 324000},
      {u"Envelope C6", 114000, 162000},
      {u"Envelope C65", 114000, 229000},
      {u"Envelope B4", 250000, 353000},
      {u"Envelope B5", 176000, 250000},
      {u"Envelope B6", 176000, 125000},
      {u"Envelope", 110000, 230000},
      {u"Envelope Monarch", 98425, 190500},
      {u"6 3/4 Envelope", 92075, 165100},
      {u"US Std Fanfold", 377825, 279400},
      {u"German Std Fanfold", 215900, 304800},
      {u"German Legal Fanfold", 215900, 330200},
      {u"B4 (ISO)", 250000, 353000},
      {u"Japanese Postcard", 100000, 148000},
      {u"9x11", 228600, 279400},
      {u"10x11", 254000, 279400},
      {u"15x11", 381000, 279400},
      {u"Envelope Invite", 220000, 220000},
      {u"Reserved48", 1000, 1000},
      {u"Reserved49", 1000, 1000},
      {u"Letter Extra", 241300, 304800},
      {u"Legal Extra", 241300, 381000},
      {u"Tabloid Extra", 304800, 457200},
      {u"A4 Extra", 235500, 322300},
      {u"Letter Transverse", 210100, 279400},
      {u"A4 Transverse", 210000, 297000},
      {u"Letter Extra Transverse", 241300, 304800},
      {u"Super A", 227000, 356000},
      {u"Super B", 305000, 487000},
      {u"Letter Plus", 215900, 322300},
      {u"A4 Plus", 210000, 330000},
      {u"A5 Transverse", 148000, 210000},
      {u"B5 (JIS) Transverse", 182000, 257000},
      {u"A3 Extra", 322000, 445000},
      {u"A5 Extra", 174000, 235000},
      {u"B5 (ISO) Extra", 201000, 276000},
      {u"A2", 420000, 594000},
      {u"A3 Transverse", 297000, 420000},
      {u"A3 Extra Transverse", 322000, 445000},
      {u"Japanese Double Postcard", 200000, 148000},
      {u"A6", 105000, 148000},
  };
  // The language runs this initialiser once, and threads that arrive meanwhile wait for it, so no
  // lock is needed here.
  static const std::vector<FormRec> forms = [] {
    std::vector<FormRec> out;
    // The last four numbers are the printable area, from corner 0, 0 to the full width and height,
    // so no margins are taken off.
    for (const auto& e : table) out.push_back({FORM_BUILTIN, e.name, e.cx, e.cy, 0, 0, e.cx, e.cy});
    // The disc label: a 120 mm disc, printable all over.
    out.push_back({FORM_PRINTER, u"CD-R", 120000, 120000, 0, 0, 120000, 120000});
    // The disc form ends up at index 70, just behind the 70 papers, so it shifts none of their
    // codes.
    return out;
  }();
  return forms;
}

spool::DriverRec default_driver() {
  std::string lib = library_dir();
  spool::DriverRec d;
  d.version = 3;
  d.name = kDefaultDriverName;
  d.environment = K72_PRINT_ENVIRONMENT;
  // The path is joined as UTF-8 and converted whole, as the record holds UTF-16.
  d.driver_path = k72::to_utf16(lib + "/k72b_dr.so");
  d.config_file = k72::to_utf16(lib + "/k72b_ui.so");
  d.data_file = k72::to_utf16(lib + "/k72b.dat");
  // The same type that start_doc falls back on when neither the call, the session nor the printer
  // names one.
  d.default_datatype = u"RAW";
  return d;
}

}  // namespace k72::spoold
