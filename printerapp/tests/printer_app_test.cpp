// k72-printer-app in front of a private root: a spooler, the printer
// emulator and one K-72 queue. Jobs arrive over IPP and must come out of
// the emulator as prints; bad documents fail alone.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "image_file.h"
#include "web_settings.h"
#include "test_images.h"

namespace fs = std::filesystem;
using namespace k72apptest;

namespace {

const std::string kQueue = PrinterRoot::kQueue;

// The queue's spooler jobs other than the application's status queries
// (raw jobs named "My Document", which come and go on their own).
std::string print_jobs_in_queue() {
  std::istringstream lines(k72test::run("k72ctl", "jobs " + kQueue).out);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (line.find(kQueue) != std::string::npos && line.find("My Document") == std::string::npos) out += line + "\n";
  return out;
}

class PrinterApp : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // A failed case shows the spooler's jobs and the end of the app's log.
  void TearDown() override {
    if (!HasFailure()) return;
    std::printf("spooler jobs:\n%s", k72test::run("k72ctl", "jobs " + kQueue).out.c_str());
    std::ifstream log(app.log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
      if (line.rfind("D ", 0) != 0) lines.push_back(line);
    const size_t from = lines.size() > kLogLinesShown ? lines.size() - kLogLinesShown : 0;
    std::printf("app log (end, without debug lines):\n");
    for (size_t i = from; i < lines.size(); ++i) std::printf("%s\n", lines[i].c_str());
  }
  static constexpr size_t kLogLinesShown = 40;

  void start(const fs::path& scenario = {}) {
    std::string error;
    ASSERT_TRUE(root.start(&error, scenario)) << error;
    ASSERT_TRUE(app.start(&error)) << error;
    auto added = app.run("autoadd");
    ASSERT_EQ(added.status, 0) << added.out;
    auto printers = app.run("printers");
    ASSERT_NE(printers.out.find(kQueue), std::string::npos) << printers.out;
  }

  fs::path file(const std::string& name) const { return root.path() / name; }

  // Prints and waits for the end; the job's final state.
  JobState print(const fs::path& f, const char* format, int copies = 1,
                 const std::vector<std::pair<std::string, std::string>>& keywords = {}) {
    std::string error;
    const int id = print_file(app.port(), kQueue, f, format, keywords, copies, &error);
    EXPECT_GT(id, 0) << error;
    if (id <= 0) return {};
    auto s = wait_job(app.port(), kQueue, id);
    EXPECT_TRUE(s) << "job " << id << " never ended";
    return s.value_or(JobState{});
  }

  // Waits until the application has asked the printer once (its
  // supplies are known).
  bool wait_answers(int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      auto s = printer_state(app.port(), kQueue);
      if (s && !s->marker_levels.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits until the printer shows the reason (or not).
  bool wait_reason(const std::string& reason, bool present, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      auto s = printer_state(app.port(), kQueue);
      if (s && s->has(reason) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  PrinterRoot root;
  AppProcess app{root.path()};
};

bool write_pwg(const fs::path& f, int width, int height, int pages) {
  int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  bool ok = r != nullptr;
  for (int p = 0; ok && p < pages; ++p) {
    cups_page_header2_t h;
    pwg_media_t* media = pwgMediaForPWG("om_disc-120mm_120x120mm");
    ok = media && cupsRasterInitPWGHeader(&h, media, "srgb_8", 400, 400, "one-sided", nullptr);
    h.cupsWidth = static_cast<unsigned>(width);
    h.cupsHeight = static_cast<unsigned>(height);
    h.cupsBytesPerLine = h.cupsWidth * 3;
    ok = ok && cupsRasterWriteHeader2(r, &h);
    std::vector<unsigned char> line(h.cupsBytesPerLine);
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        line[3 * x] = static_cast<unsigned char>(x * 255 / width);
        line[3 * x + 1] = static_cast<unsigned char>(y * 255 / height);
        line[3 * x + 2] = static_cast<unsigned char>(p * 90);
      }
      ok = cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine) == h.cupsBytesPerLine;
    }
  }
  if (r) cupsRasterClose(r);
  close(fd);
  return ok;
}

TEST_F(PrinterApp, PrintsEveryFormatThroughTheQueueWithCopiesAsACopyCount) {
  auto devices = app.run("devices");
  EXPECT_EQ(devices.status, 0);
  EXPECT_NE(devices.out.find("k72://K72"), std::string::npos) << devices.out;

  // Two copies of a picture: two prints of one image transfer.
  ASSERT_TRUE(k72print_test::write_png(file("label.png"), 300, 200, k72print_test::pattern_bgr(300, 200)));
  JobState png = print(file("label.png"), "image/png", 2);
  EXPECT_EQ(png.state, IPP_JSTATE_COMPLETED) << png.message;
  EXPECT_EQ(root.print_count(), 2u);
  EXPECT_EQ(root.commands("S010004"), 1u);
  EXPECT_EQ(root.commands("M100002"), 2u);

  // A PDF of two pages: one print each.
  ASSERT_TRUE(write_pdf(file("two.pdf"), 2, 120));
  JobState pdf = print(file("two.pdf"), "application/pdf");
  EXPECT_EQ(pdf.state, IPP_JSTATE_COMPLETED) << pdf.message;
  EXPECT_EQ(pdf.impressions_completed, 2);
  EXPECT_EQ(root.print_count(), 4u);

  ASSERT_TRUE(k72print_test::write_jpeg(file("photo.jpg"), 120, 160, k72print_test::pattern_bgr(120, 160, 3)));
  JobState jpeg = print(file("photo.jpg"), "image/jpeg");
  EXPECT_EQ(jpeg.state, IPP_JSTATE_COMPLETED) << jpeg.message;
  EXPECT_EQ(root.print_count(), 5u);

  ASSERT_TRUE(write_pwg(file("page.pwg"), 640, 640, 1));
  JobState pwg = print(file("page.pwg"), "image/pwg-raster");
  EXPECT_EQ(pwg.state, IPP_JSTATE_COMPLETED) << pwg.message;
  EXPECT_EQ(root.print_count(), 6u);
  // Every spooler job ended: nothing is left in the queue.
  EXPECT_EQ(print_jobs_in_queue(), "");
}

TEST_F(PrinterApp, MediaGoByTheirSizeAndMustMatchTheLoadedDisc) {
  // An 80 mm job on the 120 mm printer.
  ASSERT_TRUE(k72print_test::write_png(file("a.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  ASSERT_TRUE(wait_answers());
  JobState small = print(file("a.png"), "image/png", 1, {{"media", "om_disc-80mm_80x80mm"}});
  EXPECT_EQ(small.state, IPP_JSTATE_ABORTED);
  EXPECT_NE(small.message.find("for 80 mm discs; the printer holds 120 mm discs"), std::string::npos)
      << small.message;
  EXPECT_EQ(root.print_count(), 0u);

  // With 80 mm discs loaded, a job of that size prints on a page of the
  // queue's 80 mm diameter; the queue's own diameter comes back afterwards.
  fs::path scenario = file("8cm.json");
  std::ofstream(scenario) << R"({"printer": {"medium": "8cm"}})";
  std::string error;
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  const auto before = root.queue_dword("OutsideDiameter");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  JobState eighty;
  do {
    // Until the application has seen the new medium.
    eighty = print(file("a.png"), "image/png", 1,
                   {{"media", "om_disc-80mm_80x80mm"}});
  } while (eighty.state != IPP_JSTATE_COMPLETED && std::chrono::steady_clock::now() < until);
  EXPECT_EQ(eighty.state, IPP_JSTATE_COMPLETED) << eighty.message;
  EXPECT_EQ(root.print_count(), 1u);
  EXPECT_EQ(root.queue_dword("OutsideDiameter"), before);
}

TEST_F(PrinterApp, BadDocumentsFailWithAMessageAndTheServerGoesOn) {
  ASSERT_TRUE(k72print_test::write_png(file("good.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  std::string good;
  {
    std::ifstream in(file("good.png"), std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* name;
    const char* format;
    std::string bytes;
    bool refused = false;  // already at submission
  };
  std::string huge_png = good.substr(0, 33);
  // Width and height in the header claimed as 60000 x 60000.
  for (int i : {16, 20}) {
    huge_png[i] = 0, huge_png[i + 1] = 0, huge_png[i + 2] = static_cast<char>(0xEA),
    huge_png[i + 3] = static_cast<char>(0x60);
  }
  const Case cases[] = {
      {"empty.pdf", "application/pdf", "", true},
      {"garbage.pdf", "application/pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage"},
      {"cut.png", "image/png", good.substr(0, good.size() / 2)},
      {"huge.png", "image/png", huge_png},
      {"noise.jpg", "image/jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, '\x5A')},
  };
  for (const Case& c : cases) {
    std::ofstream(file(c.name), std::ios::binary) << c.bytes;
    if (c.refused) {
      std::string error;
      EXPECT_EQ(print_file(app.port(), kQueue, file(c.name), c.format, {}, 1, &error), 0) << c.name;
      EXPECT_FALSE(error.empty());
      continue;
    }
    JobState s = print(file(c.name), c.format);
    EXPECT_EQ(s.state, IPP_JSTATE_ABORTED) << c.name;
    EXPECT_FALSE(s.message.empty()) << c.name;
  }
  EXPECT_EQ(root.print_count(), 0u);
  EXPECT_TRUE(app.running());
  JobState ok = print(file("good.png"), "image/png");
  EXPECT_EQ(ok.state, IPP_JSTATE_COMPLETED) << ok.message;
  EXPECT_EQ(root.print_count(), 1u);
}

TEST_F(PrinterApp, PrintersAndTheirPauseSurviveARestart) {
  ASSERT_EQ(app.run("pause -d " + kQueue).status, 0);
  EXPECT_EQ(app.stop(), 0);
  std::string error;
  ASSERT_TRUE(app.start(&error)) << error;
  auto printers = app.run("printers");
  EXPECT_NE(printers.out.find(kQueue), std::string::npos) << printers.out;
  auto s = printer_state(app.port(), kQueue);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, IPP_PSTATE_STOPPED);
}

TEST_F(PrinterApp, SuppliesAndTheDiscComeFromThePrintersAnswers) {
  std::string error;
  fs::path scenario = file("levels.json");
  std::ofstream(scenario) << R"({"printer": {"ribbon": {"remaining": 42}, "film": {"remaining": 37}}})";
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<PrinterState> s;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s = printer_state(app.port(), kQueue);
  } while ((!s || s->marker_levels != std::vector<int>{42, 37}) && std::chrono::steady_clock::now() < until);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->marker_levels, (std::vector<int>{42, 37}))
      << testing::PrintToString(s->reasons) << k72test::run("k72ctl", "jobs " + kQueue).out;
  EXPECT_EQ(s->media_ready, (std::vector<std::string>{"om_disc-120mm_120x120mm"}));
}

}  // namespace

namespace {

TEST_F(PrinterApp, PrinterFaultsShowAsStateReasonsAndTheServerKeepsServing) {
  struct Case {
    const char* scenario;
    const char* reason;
  } cases[] = {
      {R"({"faults": [{"poll": 1, "status": "0x8100"}]})", "marker-supply-empty"},
      {R"({"faults": [{"poll": 1, "status": "0x8500"}]})", "cover-open"},
      {R"({"faults": [{"poll": 1, "status": "0x8203"}]})", "media-needed"},
      {R"({"faults": [{"poll": 1, "status": "0x8205"}]})", "other"},
      {R"({"faults": [{"command": "R000000", "nth": 0, "reply": "none"}]})", "offline"},
      // Kept in the emulator's state: last.
      {R"({"printer": {"ribbon": {"type": 0}}})", "marker-supply-empty"},
  };
  std::string error;
  for (const Case& c : cases) {
    fs::path scenario = file("fault.json");
    std::ofstream(scenario) << c.scenario;
    ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
    EXPECT_TRUE(wait_reason(c.reason, true)) << c.scenario;
  }
  // Back to a sound printer: the reasons go.
  fs::path sound = file("sound.json");
  std::ofstream(sound) << R"({"printer": {"ribbon": {"type": 1}}})";
  ASSERT_TRUE(root.restart_emulator(sound, &error)) << error;
  EXPECT_TRUE(wait_reason("offline", false));
  EXPECT_TRUE(wait_reason("none", true));
}

TEST_F(PrinterApp, APrinterLostDuringTheJobAbortsItWithAMessage) {
  std::string error;
  fs::path scenario = file("lost.json");
  std::ofstream(scenario) << R"({"faults": [{"command": "M100002", "disconnect": true}]})";
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  ASSERT_TRUE(k72print_test::write_png(file("a.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  JobState lost = print(file("a.png"), "image/png");
  EXPECT_EQ(lost.state, IPP_JSTATE_ABORTED);
  EXPECT_FALSE(lost.message.empty());
  const size_t prints = root.print_count();  // the print started before the line went
  // The failed spooler job goes (its cancelling ends in the spooler a
  // moment later), and the next job prints.
  std::string left = print_jobs_in_queue();
  for (int i = 0; i < 100 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = print_jobs_in_queue();
  }
  EXPECT_EQ(left, "");
  ASSERT_TRUE(root.restart_emulator({}, &error)) << error;
  JobState ok = print(file("a.png"), "image/png");
  EXPECT_EQ(ok.state, IPP_JSTATE_COMPLETED) << ok.message;
  EXPECT_EQ(root.print_count(), prints + 1);
}

TEST_F(PrinterApp, APrinterLostDuringAStatusQueryLeavesNoJobBehindIt) {
  // The printer goes away after the status word of a query, before the
  // consumables: the query's raw job must not stay in the queue in error,
  // where it would hold the next print for ever.
  const size_t asked = root.commands("R020000");
  fs::path scenario = file("lost-query.json");
  std::ofstream(scenario) << R"({"faults": [{"command": "R020000", "disconnect": true}]})";
  std::string error;
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  bool lost = false;
  for (int i = 0; i < 600 && !lost; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lost = root.commands("R020000") > asked;
  }
  ASSERT_TRUE(lost);
  ASSERT_TRUE(k72print_test::write_png(file("after.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  JobState after = print(file("after.png"), "image/png");
  EXPECT_EQ(after.state, IPP_JSTATE_COMPLETED) << after.message;
}

TEST_F(PrinterApp, StoppingTheServerDuringAJobCancelsItsSpoolerJob) {
  // The spooler holds the job, so the application is still following it
  // when it is told to stop.
  ASSERT_TRUE(root.pause_queue(true));
  ASSERT_TRUE(k72print_test::write_png(file("held.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  std::string error;
  const int id = print_file(app.port(), kQueue, file("held.png"), "image/png", {}, 1, &error);
  ASSERT_GT(id, 0) << error;
  bool spooled = false;
  for (int i = 0; i < 600 && !spooled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    spooled = k72test::run("k72ctl", "jobs " + kQueue).out.find("held.png") != std::string::npos;
  }
  ASSERT_TRUE(spooled);
  EXPECT_EQ(app.stop(), 0);
  EXPECT_EQ(k72test::run("k72ctl", "jobs " + kQueue).out.find("held.png"), std::string::npos);
  ASSERT_TRUE(root.pause_queue(false));
}

}  // namespace

namespace {

std::string session_of(const std::string& page) {
  const std::string key = "name=\"session\" value=\"";
  const auto at = page.find(key);
  if (at == std::string::npos) return {};
  return page.substr(at + key.size(), page.find('"', at + key.size()) - at - key.size());
}

TEST_F(PrinterApp, SettingsPageWritesTheQueuesSettingsWithItsFormChecks) {
  const std::string path = "/" + kQueue + "/k72settings";
  HttpAnswer page = http_request(app.port(), path);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("20070417B00"), std::string::npos) << page.body;
  const std::string session = session_of(page.body);
  ASSERT_FALSE(session.empty()) << page.body;
  auto form = [&](const std::string& token, int cyan) {
    return "session=" + token + "&ColorPackage=20070417B00&ICCHue=1&AdjustCyan=" + std::to_string(cyan) +
           "&AdjustMagenta=100&AdjustYellow=95&AdjustBlack=100&StrongBlack=2&TRSpeed_Photo=1&TRSpeed_Color=4"
           "&TRSpeed_Mono=1&TRSpeed_P=5&NoTransferCommand=1";
  };
  // A form without PAPPL's session token, and one out of range, change nothing.
  std::string bad = form("0123", 110);
  EXPECT_NE(http_request(app.port(), path, &bad).body.find("expired"), std::string::npos);
  std::string wide = form(session, 130);
  EXPECT_NE(http_request(app.port(), path, &wide).body.find("75 to 125"), std::string::npos);
  EXPECT_NE(root.queue_dword("AdjustCyan"), std::optional<uint32_t>(130));
  std::string good = form(session, 110);
  HttpAnswer saved = http_request(app.port(), path, &good);
  EXPECT_NE(saved.body.find("Saved."), std::string::npos) << saved.body;
  EXPECT_EQ(root.queue_dword("AdjustCyan"), std::optional<uint32_t>(110));
  EXPECT_EQ(root.queue_dword("AdjustYellow"), std::optional<uint32_t>(95));
  EXPECT_EQ(root.queue_dword("StrongBlack"), std::optional<uint32_t>(2));
  EXPECT_EQ(root.queue_dword("TRSpeed_P"), std::optional<uint32_t>(5));
  EXPECT_EQ(root.queue_dword("NoTransferCommand"), std::optional<uint32_t>(1));
  EXPECT_EQ(root.queue_dword("ICCHue"), std::optional<uint32_t>(1));
  // The printer's page links to it.
  EXPECT_NE(http_request(app.port(), "/" + kQueue).body.find("k72settings"), std::string::npos);
}

TEST(PrinterAppPeers, TheUserBehindALoopbackConnectionIsKnown) {
  // This process's own connection to a listener of its own.
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
  listen(server, 1);
  int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int accepted = accept(server, nullptr, nullptr);
  EXPECT_EQ(k72app::peer_uid(accepted), std::optional<uid_t>(getuid()));
  EXPECT_TRUE(k72app::root_administrator(0));
  close(accepted);
  close(client);
  close(server);
  EXPECT_FALSE(k72app::peer_uid(-1));
}

}  // namespace

namespace {

TEST_F(PrinterApp, ADiscPromptOfTheDriverIsAnsweredInTheWebInterface) {
  // No disc on the tray: the driver asks for one; OK in the web interface
  // lets it load the tray (the person has put a disc on it) and print.
  std::string error;
  app.stop();
  ASSERT_TRUE(app.start(&error, {"message-boxes=web"})) << error;
  fs::path scenario = file("nodisc.json");
  std::ofstream(scenario) << R"({"printer": {"disc": false}})";
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  ASSERT_TRUE(k72print_test::write_png(file("a.png"), 64, 64, k72print_test::pattern_bgr(64, 64)));
  const int id = print_file(app.port(), kQueue, file("a.png"), "image/png", {}, 1, &error);
  ASSERT_GT(id, 0) << error;
  const std::string path = "/" + kQueue + "/k72message";
  HttpAnswer page;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    page = http_request(app.port(), path);
    if (page.body.find("Media not Present") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(page.body.find("Media not Present"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find(">Cancel</button>"), std::string::npos);
  auto job = job_state(app.port(), kQueue, id);
  ASSERT_TRUE(job);
  EXPECT_NE(job->message.find("Media not Present"), std::string::npos) << job->message;
  EXPECT_TRUE(wait_reason("media-needed", true));
  EXPECT_EQ(root.print_count(), 1u);  // printed, waiting for the disc to transfer onto

  const std::string box = page.body.substr(page.body.find("name=\"box\" value=\"") + 18);
  std::string form = "session=" + session_of(page.body) + "&box=" + box.substr(0, box.find('"')) + "&button=1";
  HttpAnswer answered = http_request(app.port(), path, &form);
  EXPECT_NE(answered.body.find("Answered OK"), std::string::npos)
      << answered.body.substr(answered.body.find("banner") == std::string::npos ? 0 : answered.body.find("banner"), 200)
      << form;
  auto done = wait_job(app.port(), kQueue, id);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->state, IPP_JSTATE_COMPLETED) << done->message;
  EXPECT_EQ(root.commands("M110000"), 1u);  // the transfer onto the disc
  EXPECT_TRUE(wait_reason("media-needed", false));
}

}  // namespace

namespace {

// A job's preview picture over HTTP, decoded; none when it is not a PNG.
std::optional<k72print::Image> fetch_preview(uint16_t port, int id, const fs::path& scratch, int* status) {
  HttpAnswer picture = http_request(port, "/" + kQueue + "/k72preview.png?id=" + std::to_string(id));
  *status = picture.status;
  if (picture.status != 200 || picture.body.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  std::ofstream(scratch, std::ios::binary) << picture.body;
  std::string error;
  return k72print::load_image(scratch, &error);
}

// Blue, green, red of a pixel.
std::array<int, 3> pixel(const k72print::Image& image, int x, int y) {
  const uint8_t* p = image.bits.data() + image.stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
  return {p[0], p[1], p[2]};
}

TEST_F(PrinterApp, AJobsPageShowsItsDiscAsPrintedWithoutThePrinter) {
  // Left half black, right half white: ink on the left of the disc only.
  constexpr int kSide = 200;
  std::vector<uint8_t> half(kSide * kSide * 3, 0xFF);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide / 2; ++x)
      for (int c = 0; c < 3; ++c) half[(y * kSide + x) * 3 + c] = 0;
  ASSERT_TRUE(k72print_test::write_png(file("half.png"), kSide, kSide, half));
  std::string error;
  const int id = print_file(app.port(), kQueue, file("half.png"), "image/png", {}, 1, &error);
  ASSERT_GT(id, 0) << error;
  // The job ends once its preview is made.
  auto done = wait_job(app.port(), kQueue, id);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->state, IPP_JSTATE_COMPLETED) << done->message;
  // The preview went into a file: the printer made the one print only.
  EXPECT_EQ(root.print_count(), 1u);
  EXPECT_EQ(root.commands("M009999"), 1u);

  HttpAnswer list = http_request(app.port(), "/" + kQueue + "/k72jobs");
  ASSERT_EQ(list.status, 200);
  const std::string job_path = "/" + kQueue + "/k72job?id=" + std::to_string(id);
  EXPECT_NE(list.body.find(job_path), std::string::npos) << list.body;
  HttpAnswer page = http_request(app.port(), job_path);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("half.png"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("k72preview.png?id=" + std::to_string(id)), std::string::npos) << page.body;

  int status = 0;
  auto picture = fetch_preview(app.port(), id, file("preview.png"), &status);
  ASSERT_TRUE(picture) << "status " << status;
  // The printer's raster, the page centred on it.
  EXPECT_EQ(picture->width, 2040);
  EXPECT_EQ(picture->height, 2048);
  for (int dx : {-800, -500, -250}) {
    auto ink = pixel(*picture, 1020 + dx, 1024);
    EXPECT_LT(ink[0] + ink[1] + ink[2], 3 * 96) << dx;
    auto none = pixel(*picture, 1020 - dx, 1024);
    EXPECT_GT(none[0] + none[1] + none[2], 3 * 240) << -dx;
  }

  // An 80 mm job's preview has the job's disc: the 80 mm diameter, with
  // the off-disc grey where the 120 mm disc had ink.
  fs::path scenario = file("8cm.json");
  std::ofstream(scenario) << R"({"printer": {"medium": "8cm"}})";
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  int small = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {  // until the application has seen the new medium
    small = print_file(app.port(), kQueue, file("half.png"), "image/png", {{"media", "om_disc-80mm_80x80mm"}}, 1,
                       &error);
    ASSERT_GT(small, 0) << error;
    done = wait_job(app.port(), kQueue, small);
    ASSERT_TRUE(done);
  } while (done->state != IPP_JSTATE_COMPLETED && std::chrono::steady_clock::now() < until);
  ASSERT_EQ(done->state, IPP_JSTATE_COMPLETED) << done->message;
  auto eighty = fetch_preview(app.port(), small, file("preview80.png"), &status);
  ASSERT_TRUE(eighty) << "status " << status;
  const auto off_disc = pixel(*eighty, 2, 2);
  EXPECT_EQ(pixel(*eighty, 1020 - 800, 1024), off_disc);
  auto ink = pixel(*eighty, 1020 - 500, 1024);
  EXPECT_LT(ink[0] + ink[1] + ink[2], 3 * 96);
  EXPECT_NE(pixel(*picture, 1020 - 800, 1024), off_disc);

  // A document that cannot be rendered: no picture, a text saying why.
  std::ofstream(file("bad.pdf")) << "%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage";
  const int bad = print_file(app.port(), kQueue, file("bad.pdf"), "application/pdf", {}, 1, &error);
  ASSERT_GT(bad, 0) << error;
  ASSERT_TRUE(wait_job(app.port(), kQueue, bad));
  HttpAnswer bad_page = http_request(app.port(), "/" + kQueue + "/k72job?id=" + std::to_string(bad));
  ASSERT_EQ(bad_page.status, 200);
  EXPECT_NE(bad_page.body.find("No preview: the job printed no page"), std::string::npos) << bad_page.body;
  EXPECT_EQ(bad_page.body.find("k72preview.png"), std::string::npos);
  EXPECT_FALSE(fetch_preview(app.port(), bad, file("none.png"), &status));
  EXPECT_EQ(status, 404);
  EXPECT_EQ(http_request(app.port(), "/" + kQueue + "/k72job?id=999").body.find("k72preview.png"), std::string::npos);
  EXPECT_TRUE(app.running());
}

}  // namespace

namespace {

// The emulator's prints in the order they were made.
std::vector<fs::path> emulator_prints(const PrinterRoot& root) {
  (void)root.print_count();  // waits for pictures in progress
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root.prints(), ec))
    if (e.path().extension() == ".png") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool inked(const std::array<int, 3>& p) { return p[0] + p[1] + p[2] < 3 * 96; }
bool white(const std::array<int, 3>& p) { return p[0] + p[1] + p[2] > 3 * 240; }

TEST_F(PrinterApp, ACardJobPrintsTheCardLayoutForItsJobAlone) {
  // A picture of the card's proportions: white, a black frame 8 pixels
  // wide and a black 80 x 80 square in the middle.
  constexpr int kWide = 336, kHigh = 236, kFrame = 8, kMiddle = 40;
  std::vector<uint8_t> bgr(kWide * kHigh * 3, 0xFF);
  for (int y = 0; y < kHigh; ++y)
    for (int x = 0; x < kWide; ++x) {
      const bool frame = x < kFrame || y < kFrame || x >= kWide - kFrame || y >= kHigh - kFrame;
      const bool middle = std::abs(x - kWide / 2) < kMiddle && std::abs(y - kHigh / 2) < kMiddle;
      if (frame || middle) std::fill_n(&bgr[(y * kWide + x) * 3], 3, 0);
    }
  ASSERT_TRUE(k72print_test::write_png(file("card.png"), kWide, kHigh, bgr));
  // A card in the tray: the printer reports a 120 mm disc, the job is taken.
  fs::path card_tray = file("card.json"), disc_tray = file("disc.json");
  std::ofstream(card_tray) << R"({"printer": {"medium": "card"}})";
  std::ofstream(disc_tray) << R"({"printer": {"medium": "12cm"}})";
  std::string error;
  ASSERT_TRUE(root.restart_emulator(card_tray, &error)) << error;
  const int card_id = print_file(app.port(), kQueue, file("card.png"), "image/png", {{"media", "om_card_84x59mm"}}, 1,
                                 &error);
  ASSERT_GT(card_id, 0) << error;
  auto card = wait_job(app.port(), kQueue, card_id);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->state, IPP_JSTATE_COMPLETED) << card->message;
  EXPECT_FALSE(root.queue_dword("DecaCard").has_value());  // the queue's settings are back
  // Then a disc job of the same picture on the same queue.
  ASSERT_TRUE(root.restart_emulator(disc_tray, &error)) << error;
  JobState disc = print(file("card.png"), "image/png");
  ASSERT_EQ(disc.state, IPP_JSTATE_COMPLETED) << disc.message;

  const auto prints = emulator_prints(root);
  ASSERT_EQ(prints.size(), 2u);
  auto card_print = k72print::load_image(prints[0], &error);
  auto disc_print = k72print::load_image(prints[1], &error);
  ASSERT_TRUE(card_print && disc_print) << error;
  ASSERT_EQ(card_print->width, 2040);
  ASSERT_EQ(card_print->height, 2048);
  // The picture fills the card (1323 x 930 dots, centred): its frame along
  // the card's edges, its middle inked where a disc has its hole.
  constexpr int cx = 1020, cy = 1024;
  for (auto [x, y] : {std::pair{cx - 648, cy}, {cx + 648, cy}, {cx, cy - 452}, {cx, cy + 452}, {cx, cy},
                      {cx + 100, cy - 100}})
    EXPECT_TRUE(inked(pixel(*card_print, x, y))) << x << "," << y;
  for (auto [x, y] : {std::pair{cx - 560, cy}, {cx + 300, cy + 300}, {cx, cy - 380}})
    EXPECT_TRUE(white(pixel(*card_print, x, y))) << x << "," << y;
  // The disc job keeps the disc layout and the whole page: the hole is not
  // inked, the middle square around it is, the frame lies off the card.
  EXPECT_FALSE(inked(pixel(*disc_print, cx, cy)));
  EXPECT_TRUE(inked(pixel(*disc_print, cx + 200, cy)));
  EXPECT_TRUE(white(pixel(*disc_print, cx - 648, cy)));

  // The card job's preview is the card as printed.
  int status = 0;
  auto preview = fetch_preview(app.port(), card_id, file("card-preview.png"), &status);
  ASSERT_TRUE(preview) << "status " << status;
  const auto off_card = pixel(*preview, 2, 2);
  EXPECT_EQ(pixel(*preview, cx, cy - 520), off_card);
  for (auto [x, y] : {std::pair{cx, cy}, {cx - 648, cy}, {cx, cy + 452}})
    EXPECT_TRUE(inked(pixel(*preview, x, y))) << x << "," << y;
}

}  // namespace
