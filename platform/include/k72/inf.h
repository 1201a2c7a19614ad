// The INF reader behind SetupOpenInfFile and friends, and the driver store
// and package lookups that the spooler's device installation shares with
// the Setup API calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace k72::inf {

struct Line {
  bool has_key = false;
  std::u16string key;
  std::vector<std::u16string> fields;  // after the "=", or the whole line
};

struct Section {
  std::u16string name;
  std::vector<Line> lines;
};

struct File {
  std::vector<Section> sections;  // in file order; a repeated name adds to the first
  const Section* find(std::u16string_view name) const;  // folds case
  // The first line of the section with the key (folded), or null.
  const Line* find_line(std::u16string_view section, std::u16string_view key) const;
  // Field 1 of that line, or empty.
  std::u16string value(std::u16string_view section, std::u16string_view key) const;
};

// Largest INF read.
inline constexpr size_t kMaxInfBytes = 4 * 1024 * 1024;

// Reads an INF held in memory: UTF-16LE with its byte-order mark, or 8-bit
// text (UTF-8; a UTF-8 mark is skipped). ";" starts a comment outside
// quotes, "\" at a line's end continues it, "[name]" starts a section,
// "key = a, "b,c", d" gives a key and fields (quotes removed, "" is a quote),
// %name% takes the value from [Strings] (%% is one %). Returns 0 or the
// Setup API error with *error_line (1-based) set.
uint32_t parse(std::span<const uint8_t> bytes, File& out, unsigned* error_line = nullptr);
// Reads the file at a host path; INF_STYLE_WIN4 also needs a [Version]
// Signature of "$Windows NT$", "$Chicago$" or "$Windows 95$".
uint32_t read(const std::filesystem::path& host_path, File& out, unsigned* error_line = nullptr,
              bool require_win4 = true);

// One model line of a staged package's models sections.
struct Model {
  std::u16string name;             // "Vorn K-72B(1xx)"
  std::u16string install_section;  // "K72B_Install"
  std::vector<std::u16string> hardware_ids;
};
// Every model of the INF's [Manufacturer] sections (with the "NTx86"
// decoration when the manufacturer line names it).
std::vector<Model> models(const File& inf);

// What a printer install section names.
struct PrinterInstall {
  std::u16string driver_file, data_file, config_file, help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string monitor_name, monitor_file;  // LanguageMonitor = "name,file"
  struct Copy {
    std::u16string file;
    int dirid = 66000;  // the printer driver folder unless DestinationDirs says otherwise
  };
  std::vector<Copy> copies;  // every file of the CopyFiles sections
};
PrinterInstall printer_install(const File& inf, std::u16string_view install_section);

// The driver store folder ({System}\DriverStore\FileRepository) and
// {Windows}\Inf as host paths; nullopt when the root's path is unusable.
std::optional<std::filesystem::path> driver_store_dir();
std::optional<std::filesystem::path> inf_dir();

// The staged INFs of {Windows}\Inf ("oemN.inf") with the store folder each
// names in its ".PNF" twin, in N order.
struct Staged {
  std::filesystem::path oem_inf;    // {Windows}\Inf\oemN.inf
  std::filesystem::path store_inf;  // the INF in its store folder
};
std::vector<Staged> staged_packages();

}  // namespace k72::inf
