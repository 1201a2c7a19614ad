// Printing decoded images through the platform's GDI calls, one page each,
// and following the job in the spooler to its end. k72print and the
// printer application both print this way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image_file.h"

struct HDC__;

namespace k72print {

struct PrintOptions {
  std::u16string printer;
  uint32_t copies = 1;
  std::optional<std::filesystem::path> output;  // print to this file
  bool keep_aspect = false;
  std::u16string document = u"k72print";
};

struct Outcome {
  bool ok = false;
  bool cancelled = false;  // the job ended deleted (by a user, or the driver ended its page as cancelled)
  uint32_t job_id = 0;  // 0 when no job was started
  std::string message;  // what went wrong
};

// One document on a queue: the device context with the queue's devmode
// from its printer interface DLL, the document started and its copy count
// set; pages are drawn one by one, each image stretched onto a page of the
// driver's size. A document neither finished nor aborted is aborted when
// it goes.
class Document {
 public:
  // Empty with *failed filled when the queue cannot be used or the
  // document cannot be started.
  static std::unique_ptr<Document> start(const PrintOptions& options, Outcome* failed);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  uint32_t job_id() const { return job_id_; }
  // The page size of the driver, in pixels.
  int page_width() const;
  int page_height() const;
  // False with *error set; the document is then aborted.
  bool add_page(const Image& image, std::string* error);
  // Ends the document: ok, or the reason it could not be ended.
  Outcome finish();
  void abort();

 private:
  Document() = default;
  HDC__* dc_ = nullptr;
  uint32_t job_id_ = 0;
  bool keep_aspect_ = false;
  int pages_ = 0;
};

// Draws every image file on a page of its own, decoding each just before
// its page and letting it go after, so that one decoded image is held at a
// time. Every file's header is checked before the job starts; a file that
// fails to decode later aborts the job with its name in the message.
// on_job gets the job id as soon as the spooler gave one.
Outcome print_files(const PrintOptions& options, const std::vector<std::filesystem::path>& files,
                    const std::function<void(uint32_t)>& on_job);

// What a caller following a job can add: a question asked at every poll
// whether the job is to be cancelled (the spooler job is then cancelled
// and followed to its end), and the job's status text whenever it changes.
struct FollowHooks {
  std::function<bool()> cancel;
  std::function<void(const std::string&)> status;
};

// Polls the job until its final state says printed (ok) or cancelled, or
// it shows an error. poll_ms is platform time.
Outcome follow_job(const std::u16string& printer, uint32_t job_id, uint32_t poll_ms = 100,
                   const FollowHooks& hooks = {});

}  // namespace k72print
