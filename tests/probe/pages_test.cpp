// The probe over local pages on two origins: each kind of page gets its verdict, and a page that
// opens pop-ups gets no window. All pages are checked in one run of the probe, as the main program
// asks it; each row of the table then looks at its own line.

#include "page_server.h"
#include "probe_process.h"
#include "setup.h"

#include <gtest/gtest.h>

#include <memory>

namespace lorvane::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The player of the second origin creates its video this long after it was loaded.
constexpr long long player_delay_ms = 600;
// Generous: the silent page's line comes after it, and no page that should play comes near it.
constexpr int timeout_ms = 10000;

// The visible text of the dead parse service's page, longer than a reason may be.
const std::string dead_heading = "解析失败";
const std::string dead_text = "接口已经失效,请更换其他线路再试一次。本站仅供学习交流,视频内容来自网络,如有侵权请联系我们删除,谢谢合作!";

struct Origins {
    PageServer first;  // the parse services
    PageServer second; // their players, in other origins' frames
    std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/jx?url=x";

    Origins() {
        first.route("/iframe", html("<html><body><iframe src=\"" + second.address("/player") +
                                    "\" width=\"640\" height=\"360\"></iframe></body></html>"));
        second.route("/player", html("<html><body><div id=\"box\"></div><script>setTimeout(function () {"
                                     " var v = document.createElement('video'); v.src = '/hls/index.m3u8';"
                                     " v.autoplay = true; document.getElementById('box').appendChild(v); }, " +
                                     std::to_string(player_delay_ms) + ");</script></body></html>"));
        // As HLS players do: the playlist fetched by script, no video element.
        first.route("/script",
                    html("<html><body><script>var x = new XMLHttpRequest(); x.open('GET', '/live/stream.m3u8');"
                         " x.send();</script></body></html>"));
        first.route("/dead", html("<html><head><title>jx</title></head><body><h1>" + dead_heading + "</h1>\n<p>  " +
                                  dead_text + "</p></body></html>"));
        first.route("/moved", Reply{302, "Location: " + second.address("/player") + "\r\n", "", false});
        first.route("/gone", Reply{404, "Content-Type: text/html\r\n", "<html><body>404</body></html>", false});
        first.route("/silent", Reply{200, "", "", true});
        // Every way a page opens a window without being asked; each window's page would be a video.
        first.route("/popup", html("<html><body><a id=\"ad\" href=\"/pop/link.mp4\" target=\"_blank\">ad</a>"
                                   "<form id=\"f\" action=\"/pop/form.mp4\" target=\"_blank\"></form><script>"
                                   "window.open('/pop/open.mp4');"
                                   "window.open('" + second.address("/pop/other.mp4") + "', 'ad', 'width=300');"
                                   "document.getElementById('ad').click(); document.getElementById('f').submit();"
                                   "setTimeout(function () { window.open('/pop/later.mp4'); }, 200);"
                                   "</script><p>no video here</p></body></html>"));
    }
};

Origins* origins = nullptr;
ProbeRun* run = nullptr;

struct Case {
    const char* name;
    std::string (*url)(const Origins&);
    const char* verdict;
    std::string (*reason)(const Origins&); // the whole reason, or nothing to skip the check
    long long at_least_ms;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string no_reason(const Origins&) {
    return {};
}

const Case cases[] = {
    {"cross_origin_iframe_plays", [](const Origins& o) { return o.first.address("/iframe?url=v1"); }, "plays",
     [](const Origins& o) { return o.second.address("/hls/index.m3u8"); }, player_delay_ms},
    {"playlist_fetched_by_script_plays", [](const Origins& o) { return o.first.address("/script"); }, "plays",
     [](const Origins& o) { return o.first.address("/live/stream.m3u8"); }, 0},
    {"redirect_to_working_page_plays", [](const Origins& o) { return o.first.address("/moved?url=v"); }, "plays",
     [](const Origins& o) { return o.second.address("/hls/index.m3u8"); }, player_delay_ms},
    {"dead_service_answering_200_has_no_video", [](const Origins& o) { return o.first.address("/dead?url=v"); },
     "no-video",
     [](const Origins&) { return probe::cut_text(dead_heading + " " + dead_text, probe::reason_characters); }, 0},
    {"address_in_chinese_comes_back_as_given", [](const Origins& o) { return o.first.address("/dead?url=视频"); },
     "no-video", no_reason, 0},
    {"http_error_fails_with_its_status", [](const Origins& o) { return o.first.address("/gone"); }, "failed",
     [](const Origins&) { return std::string("HTTP 404"); }, 0},
    {"silent_server_times_out", [](const Origins& o) { return o.first.address("/silent"); }, "failed",
     [](const Origins&) { return std::string("超时"); }, timeout_ms},
    {"refused_port_fails_to_connect", [](const Origins& o) { return o.refused; }, "failed",
     [](const Origins&) { return std::string("连接失败"); }, 0},
    {"popup_page_opens_no_window", [](const Origins& o) { return o.first.address("/popup"); }, "no-video",
     [](const Origins&) { return std::string("ad no video here"); }, 0},
    {"local_file_is_not_loaded", [](const Origins&) { return std::string("file:///etc/hostname"); }, "failed",
     [](const Origins&) { return std::string("不是 http(s) 网址"); }, 0},
};

class ProbePages : public testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite() {
        origins = new Origins;
        QStringList arguments{u"--timeout-ms"_s, QString::number(timeout_ms)};
        for (const Case& c : cases) {
            arguments << QString::fromStdString(c.url(*origins));
        }
        run = new ProbeRun(run_probe(arguments));
    }
    static void TearDownTestSuite() {
        delete run;
        delete origins;
    }
};

TEST_P(ProbePages, GetsItsVerdict) {
    const Case& c = GetParam();
    const ProbeLine line = run->of(c.url(*origins));
    EXPECT_EQ(line.verdict, c.verdict);
    const std::string reason = c.reason(*origins);
    if (!reason.empty()) {
        EXPECT_EQ(line.reason, reason);
    }
    EXPECT_GE(line.ms, c.at_least_ms);
}

INSTANTIATE_TEST_SUITE_P(Pages, ProbePages, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(ProbePages, RunEndsWithOneLinePerAddressAndStatusZero) {
    EXPECT_FALSE(run->crashed);
    EXPECT_EQ(run->exit_code, 0) << run->error_output.toStdString();
    EXPECT_EQ(run->lines.size(), std::size(cases));
    EXPECT_TRUE(run->bad_lines.empty()) << run->bad_lines.front().toStdString();
}

TEST_F(ProbePages, PopupWindowsLoadNothing) {
    EXPECT_EQ(origins->first.requests("/pop/"), 0);
    EXPECT_EQ(origins->second.requests("/pop/"), 0);
    // The page itself was loaded, so its scripts did run.
    EXPECT_EQ(origins->first.requests("/popup"), 1);
}

TEST_F(ProbePages, MediaRequestsAreNotFetched) {
    EXPECT_EQ(origins->first.requests("/live/"), 0);
    EXPECT_EQ(origins->second.requests("/hls/"), 0);
}

} // namespace
} // namespace lorvane::test
