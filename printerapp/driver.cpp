/*
 * Describes the printer to PAPPL and maps rendering intents to the queue's colour matching.
 * autoadd_callback picks the driver name from a device ID, and driver_callback fills in the
 * capabilities and defaults for that name, hooks in the job callbacks and adds IPP attributes of
 * its own. The intent keywords advertised there are the ones icm_intent_for later has to translate
 * when a job starts.
 */
#include "driver.h"

#include <cstring>

#include "device.h"
#include "job.h"
#include "job_threads.h"
#include "media.h"
#include "settings_store.h"

namespace k72app {

namespace {

pappl_pr_driver_t kDrivers[] = {{kDriverName, "Vorn K-72B", kDeviceId, nullptr}};

struct IntentName {
  const char* ipp;
  DWORD icm;
};
// "absolute" has no own matching in the colour package: relative is the
// nearest.
const IntentName kIntents[] = {{"perceptual", ICM_PERCEPTUAL},  {"relative", ICM_RELATIVE},
                               {"relative-bpc", ICM_RELATIVE}, {"absolute", ICM_RELATIVE},
                               {"saturation", ICM_SATURATION}};

void identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s", message ? message : "");
}

}  // namespace

std::span<pappl_pr_driver_t> drivers() { return kDrivers; }

std::optional<DWORD> icm_intent_for(const char* rendering_intent) {
  if (!rendering_intent) return std::nullopt;
  for (const IntentName& i : kIntents)
    if (std::strcmp(i.ipp, rendering_intent) == 0) return i.icm;
  return std::nullopt;
}

// The semicolon in the pattern closes the model name, so "MDL:K-72BX;" does not match. A null or
// different device ID gives null, meaning no driver.
const char* autoadd_callback(const char*, const char*, const char* device_id, void*) {
  return device_id && std::strstr(device_id, "MDL:K-72B;") ? kDriverName : nullptr;
}

bool driver_callback(pappl_system_t*, const char* driver_name, const char*, const char*, pappl_pr_driver_data_t* d,
                     ipp_t** attrs, void*) {
  // False for a null or unknown name, before anything in d is touched.
  if (!driver_name || std::strcmp(driver_name, kDriverName) != 0) return false;
  install_job_callbacks(d);
  d->delete_cb = end_printer_jobs;
  std::snprintf(d->make_and_model, sizeof d->make_and_model, "Vorn K-72B");
  d->kind = PAPPL_KIND_DISC;
  d->ppm = 1;
  d->ppm_color = 1;
  d->has_supplies = true;
  d->orient_default = IPP_ORIENT_PORTRAIT;
  d->quality_default = IPP_QUALITY_NORMAL;
  d->content_default = PAPPL_CONTENT_AUTO;
  d->scaling_default = PAPPL_SCALING_AUTO;
  d->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
  d->color_default = PAPPL_COLOR_MODE_AUTO;
  d->raster_types = PAPPL_PWG_RASTER_TYPE_SRGB_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  d->num_resolution = 1;
  d->x_resolution[0] = d->y_resolution[0] = kPrinterDpi;
  d->x_default = d->y_default = kPrinterDpi;
  d->sides_supported = PAPPL_SIDES_ONE_SIDED;
  d->sides_default = PAPPL_SIDES_ONE_SIDED;
  d->duplex = PAPPL_DUPLEX_NONE;
  // Borderless goes with the zero margins below: the whole medium is printable.
  d->borderless = true;
  d->left_right = 0;
  d->bottom_top = 0;
  d->identify_cb = identify;
  d->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  d->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  d->num_media = 0;
  // Stores pointers, not copies, so the size names must outlive the driver data. The loop has no
  // bound of its own: media_sizes() may not list more sizes than the media array holds.
  for (const MediaSize& m : media_sizes()) d->media[d->num_media++] = m.pwg_name;
  const MediaSize& def = default_media();
  std::snprintf(d->media_default.size_name, sizeof d->media_default.size_name, "%s", def.pwg_name);
  d->media_default.size_width = def.width;
  d->media_default.size_length = def.length;
  std::snprintf(d->media_default.source, sizeof d->media_default.source, "main");
  std::snprintf(d->media_default.type, sizeof d->media_default.type, "disc");
  // The one source starts out with the default medium as the ready one.
  d->media_ready[0] = d->media_default;
  d->num_source = 1;
  d->source[0] = "main";
  d->num_type = 1;
  d->type[0] = "disc";

  // Not freed here: the set passes to the caller through attrs.
  ipp_t* extra = ippNew();
  // Apart from "auto", each keyword needs a row in kIntents; without one, icm_intent_for returns
  // none and the job silently prints with the queue's own setting.
  const char* intents[] = {"auto", "perceptual", "relative", "relative-bpc", "absolute", "saturation"};
  ippAddStrings(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
                static_cast<int>(sizeof intents / sizeof intents[0]), nullptr, intents);
  ippAddString(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
  // IPP Everywhere asks for these two; PAPPL does not give them.
  ippAddString(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
  ippAddBoolean(extra, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  *attrs = extra;
  return true;
}

}  // namespace k72app
