// fetch_page against local HTTP and HTTPS servers: the request form, redirects, cookies, the
// certificate checks, the protocols allowed, the body limit and the time-outs.

#include "local_servers.h"

#include "platform/http.h"
#include "text/gbk.h"
#include "web/web.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace lorvane {
namespace {

using lorvane::testing::closed_port;
using lorvane::testing::local_servers;
using Clock = std::chrono::steady_clock;

// Tests fetch_page, fetch_response, fetch_page_title and http_request against the servers of
// local_servers(), whose paths shape each answer: /echo sends the request head back as its body,
// /bytes a counted pattern, /redirect and /chain redirects, and /stall, /silent, /trickle and
// /delay slow or missing answers. Each test gets a fresh FetchTest that clears proxy variables and
// trusts the local CA through settings_, so changes to settings_ stay within one test. The user
// agent is compared verbatim with what /echo returns.
constexpr const char* expected_user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// expected_pattern rebuilds the /bytes body from it, so a body cut, shifted or mixed up anywhere
// fails, not only one of the wrong length.
constexpr int pattern_modulus = 251;

// Byte i is i % 251: index 250 holds 250, index 251 starts again at 0 and index 300 holds 49.
std::string expected_pattern(std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<char>(i % pattern_modulus);
    }
    return out;
}

// Everything before the first CRLF; with none, find gives npos and the whole string comes back.
std::string first_line(const std::string& s) {
    return s.substr(0, s.find("\r\n"));
}

// How many connections the plain HTTP listener has accepted so far, not counting this question.
int http_connections() {
    // The server's count includes the connection of this very question, hence the minus one; the
    // call is still a connection of its own, which callers allow for.
    return std::stoi(fetch_page(local_servers().http("/connections")).value) - 1;
}

// Fractional seconds, compared with a tenth of a second below each set time-out.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A proxy from the environment would carry these requests elsewhere.
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            unsetenv(name);
        }
        // Without this CA the local HTTPS servers could not be verified;
        // certificate_notInTheSystemStore resets settings_ to drop it.
        settings_.ca_file = local_servers().ca_file;
    }

    // The body fetch_page gives for `address` under this test's settings.
    std::string get(const Text& address) const { return fetch_page(address, settings_).value; }
    // The whole answer, with how the transfer ended: a time-out tells itself apart from any other end,
    // so no test needs to judge by the clock that a time-out was what ended it.
    lorvane::HttpResponse request(const Text& address) const { return lorvane::http_request(Utf8{address}, settings_); }

    HttpSettings settings_;
};

TEST_F(FetchTest, requestHead_isExactlyTheProgramsOwn_overHttpAndHttps) {
    for (const bool secure : {false, true}) {
        const auto& s = local_servers();
        const std::string address = secure ? s.https("/echo?x=1") : s.http("/echo?x=1");
        const int port = secure ? s.https_port : s.http_port;
        // The whole head is compared, so any header added or changed fails: HTTP/1.0, Host with
        // the non-default port, the fixed user agent and Accept, and nothing else.
        EXPECT_EQ(get(address), "GET /echo?x=1 HTTP/1.0\r\n"
                                "Host: 127.0.0.1:" +
                                    std::to_string(port) +
                                    "\r\n"
                                    "User-Agent: " +
                                    expected_user_agent +
                                    "\r\n"
                                    "Accept: */*\r\n"
                                    "\r\n")
            << (secure ? "https" : "http");
    }
}

struct RequestTargetCase {
    const char* name;
    std::string path; // GBK, as pasted
    std::string sent; // the request line the server receives
};

// Failures name the row, not its bytes.
void PrintTo(const RequestTargetCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestTarget : public FetchTest, public ::testing::WithParamInterface<RequestTargetCase> {};

// The /echo body is the whole request head; only its request line matters here.
TEST_P(RequestTarget, serverReceivesRequestLine) {
    EXPECT_EQ(first_line(get(local_servers().http(GetParam().path))), GetParam().sent);
}

// Everything from the first # is dropped even when a ? follows; blanks become %20 in the path and
// + in the query, existing escapes stay, and GBK is sent as UTF-8 in lowercase hex, so /echo/a
// b?q=c d arrives as GET /echo/a%20b?q=c+d.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestTarget,
    ::testing::Values(RequestTargetCase{"fragment", "/echo?a=1#part?b=2", "GET /echo?a=1 HTTP/1.0"},
                      RequestTargetCase{"second_hash", "/echo#a#b", "GET /echo HTTP/1.0"},
                      RequestTargetCase{"spaces", "/echo/a b?q=c d", "GET /echo/a%20b?q=c+d HTTP/1.0"},
                      RequestTargetCase{"escapes_kept", "/echo/a%20b", "GET /echo/a%20b HTTP/1.0"},
                      RequestTargetCase{"gbk_to_utf8", gbk("/echo/中?q=文"),
                                        "GET /echo/%e4%b8%ad?q=%e6%96%87 HTTP/1.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, errorStatus_bodyIsReturned) {
    const std::string body = get(local_servers().http("/not-found"));
    // A 404's body is still returned, and fetch_page_title reads its title from that body.
    EXPECT_EQ(body, "<html><head><title>404 Not Found</title></head><body>missing</body></html>");
    EXPECT_EQ(fetch_page_title(local_servers().http("/not-found"), settings_), "404 Not Found");
}

TEST_F(FetchTest, redirect_isFollowedWithItsCookie_andTheCookieIsKeptForLaterFetches) {
    // The redirect's query carries visit%3D42 for the cookie set on the way to /cookie/echo; the
    // followed request must send visit=42 and no Referer.
    const std::string after_redirect = get(local_servers().http("/redirect?to=/cookie/echo&cookie=visit%3D42"));
    EXPECT_EQ(first_line(after_redirect), "GET /cookie/echo HTTP/1.0");
    EXPECT_NE(after_redirect.find("\r\nCookie: visit=42\r\n"), std::string::npos) << after_redirect;
    EXPECT_EQ(after_redirect.find("Referer"), std::string::npos) << after_redirect;

    // A separate, later fetch still sends the cookie.
    const std::string later = get(local_servers().http("/cookie/echo/later"));
    EXPECT_NE(later.find("\r\nCookie: visit=42\r\n"), std::string::npos) << later;
}

TEST_F(FetchTest, redirect_fromHttpToHttps_isFollowed) {
    const std::string target = local_servers().https("/echo/secure");
    EXPECT_EQ(first_line(get(local_servers().http("/redirect?to=" + target))), "GET /echo/secure HTTP/1.0");
}

TEST_F(FetchTest, redirects_tenAreFollowed_anEleventhFails) {
    // Ten redirects end at the chain's body; an eleventh makes the whole fetch give an empty body.
    EXPECT_EQ(get(local_servers().http("/chain?n=10")), "end of chain");
    EXPECT_EQ(get(local_servers().http("/chain?n=11")), "");
}

TEST_F(FetchTest, certificate_notInTheSystemStore_isRefused) {
    // A default HttpSettings drops the local CA, so the server's certificate cannot be verified
    // and nothing is read.
    settings_ = HttpSettings{};
    EXPECT_EQ(get(local_servers().https("/echo")), "");
}

TEST_F(FetchTest, certificate_forAnotherHostName_isRefused) {
    // settings_ keep the CA here, so only the name in the certificate can fail the check.
    const std::string address = "https://127.0.0.1:" + std::to_string(local_servers().https_wrong_name_port) + "/echo";
    EXPECT_EQ(get(address), "");
}

TEST_F(FetchTest, closedPort_givesEmptyBuffer) {
    EXPECT_EQ(get("http://127.0.0.1:" + std::to_string(closed_port()) + "/"), "");
}

TEST_F(FetchTest, unansweredConnection_isAbandonedAfterTheConnectTime) {
    settings_.connect_timeout_s = 1;
    const lorvane::testing::UnansweredPort unanswered;
    const auto start = Clock::now();
    const lorvane::HttpResponse answer = request("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/");
    EXPECT_EQ(answer.body.value, "");
    EXPECT_EQ(answer.outcome, lorvane::HttpOutcome::timed_out); // the connect time-out ended it
    // The clock only confirms the time-out was not cut short; the outcome already names it.
    EXPECT_GE(seconds_since(start), 0.9);
}

// Only http and https are fetched, also as the target of a redirect; nothing else even connects.
struct ForbiddenCase {
    const char* name;
    std::string address; // "{http}" and "{file}" are filled in
    // Connections the listener sees: none when the scheme is refused outright, one for the first
    // request when the refused scheme comes only as a redirect target.
    int connections;     // to the HTTP listener
};

void PrintTo(const ForbiddenCase& c, std::ostream* os) {
    *os << c.name;
}

class ForbiddenProtocol : public FetchTest, public ::testing::WithParamInterface<ForbiddenCase> {};

TEST_P(ForbiddenProtocol, givesEmptyBuffer) {
    const std::string file = ::testing::TempDir() + "lorvane_fetch_secret.txt";
    std::ofstream(file) << "secret";
    std::string address = GetParam().address;
    const std::string http = "127.0.0.1:" + std::to_string(local_servers().http_port);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{http}", http}, {"{file}", file}}) {
        if (const auto at = address.find(key); at != std::string::npos) {
            address.replace(at, key.size(), value);
        }
    }
    // With B connections before, this question makes B+1, the fetch adds c, and the later question
    // reports B+1+c; so for redirect_to_file, before 5 and after 7 give 7 - 5 - 1 = 1.
    const int before = http_connections();
    EXPECT_EQ(get(address), "") << address;
    EXPECT_EQ(http_connections() - before - 1, GetParam().connections) << address;
    std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ForbiddenProtocol,
    ::testing::Values(ForbiddenCase{"file", "file://{file}", 0}, ForbiddenCase{"ftp", "ftp://{http}/", 0},
                      ForbiddenCase{"gopher", "gopher://{http}/", 0}, ForbiddenCase{"dict", "dict://{http}/x", 0},
                      ForbiddenCase{"telnet", "telnet://{http}/", 0}, ForbiddenCase{"no_scheme", "{http}/echo", 0},
                      ForbiddenCase{"redirect_to_file", "http://{http}/redirect?to=file://{file}", 1},
                      ForbiddenCase{"redirect_to_ftp", "http://{http}/redirect?to=ftp://{http}/", 1},
                      ForbiddenCase{"redirect_to_gopher", "http://{http}/redirect?to=gopher://{http}/", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct BodySizeCase {
    const char* name;
    std::size_t served;
    bool announced;
};

void PrintTo(const BodySizeCase& c, std::ostream* os) {
    *os << c.name;
}

class BodySize : public FetchTest, public ::testing::WithParamInterface<BodySizeCase> {};

TEST_P(BodySize, keepsAtMostTheLimit) {
    const auto& c = GetParam();
    const std::string body =
        get(local_servers().http("/bytes?n=" + std::to_string(c.served) + (c.announced ? "" : "&length=0")));
    // The body is cut to http_body_limit whether or not the server announced its length; twenty
    // million announced bytes still give exactly the limit.
    const std::size_t expected = std::min(c.served, http_body_limit);
    ASSERT_EQ(body.size(), expected);
    // == inside EXPECT_TRUE, so a failure does not print strings of megabytes.
    EXPECT_TRUE(body == expected_pattern(expected));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodySize,
                         ::testing::Values(BodySizeCase{"small", 100000, true},
                                           BodySizeCase{"limit_exactly", http_body_limit, true},
                                           BodySizeCase{"one_over_unannounced", http_body_limit + 1, false},
                                           BodySizeCase{"twenty_million_announced", 20000000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StallCase {
    const char* name;
    std::string path;
    // The part of the body that arrived before the server fell silent.
    std::string kept;
};

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

class StalledServer : public FetchTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledServer, isAbandonedAfterTheStallTime_keepingWhatArrived) {
    // One second without data ends the fetch.
    settings_.stall_timeout_s = 1;
    const auto start = Clock::now();
    const lorvane::HttpResponse answer = request(local_servers().http(GetParam().path));
    EXPECT_EQ(answer.body.value, GetParam().kept);
    EXPECT_EQ(answer.outcome, lorvane::HttpOutcome::timed_out); // the stall time-out ended it
    EXPECT_GE(seconds_since(start), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Servers, StalledServer,
                         ::testing::Values(StallCase{"silent_after_part_of_the_body", "/stall", "partial"},
                                           StallCase{"never_answering", "/silent", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, slowServer_isAbandonedAfterTheWholeFetchTime_keepingWhatArrived) {
    settings_.total_timeout_s = 2;
    const auto start = Clock::now();
    const lorvane::HttpResponse answer = request(local_servers().http("/trickle"));
    const std::string& body = answer.body.value;
    EXPECT_EQ(answer.outcome, lorvane::HttpOutcome::timed_out); // the whole-fetch time-out ended it
    EXPECT_GE(seconds_since(start), 1.9);
    // What arrived before the whole-fetch time-out is kept, and the pattern check shows it arrived
    // in order and uncut.
    EXPECT_GE(body.size(), 3u);
    EXPECT_TRUE(body == expected_pattern(body.size()));
}

TEST_F(FetchTest, proxyFromTheEnvironment_carriesTheRequest) {
    // The proxy is the local HTTP listener, so the request for a .invalid host, a name that never
    // resolves, reaches it as an absolute address with that host in its Host header.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(local_servers().http_port)).c_str(), 1);
    const std::string body = get("http://unreachable.invalid/echo");
    unsetenv("http_proxy");
    EXPECT_EQ(first_line(body), "GET http://unreachable.invalid/echo HTTP/1.0");
    EXPECT_NE(body.find("\r\nHost: unreachable.invalid\r\n"), std::string::npos) << body;
}

TEST_F(FetchTest, emptyAddress_neverReachesTheClient_andTheFragmentIsNeverSent) {
    // before is B; the two empty fetches must add nothing, so the next question sees only the
    // previous question's connection, B+1.
    const int before = http_connections();
    EXPECT_EQ(get(""), "");
    EXPECT_EQ(get("#only-a-fragment"), "");
    EXPECT_EQ(http_connections(), before + 1) << "an empty address made a connection";
    EXPECT_EQ(first_line(get(local_servers().http("/echo#top"))), "GET /echo HTTP/1.0");
}

// How a transfer ended, as a link check tells its failures apart, and how long it took.
struct OutcomeCase {
    const char* name;
    std::string address; // "{http}" is the HTTP listener, "{closed}" a port on which nothing listens
    HttpOutcome outcome;
    long status;
    std::string body;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferOutcome : public FetchTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TransferOutcome, isToldApart) {
    // One second of stall ends the silent and stalled_part_way rows quickly.
    settings_.stall_timeout_s = 1;
    std::string address = GetParam().address;
    for (const auto& [key, port] :
         {std::pair<std::string, int>{"{http}", local_servers().http_port}, {"{closed}", closed_port()}}) {
        if (const auto at = address.find(key); at != std::string::npos) {
            address.replace(at, key.size(), "127.0.0.1:" + std::to_string(port));
        }
    }
    const HttpResponse response = fetch_response(address, settings_);
    EXPECT_EQ(response.outcome, GetParam().outcome) << address;
    EXPECT_EQ(response.status, GetParam().status) << address;
    EXPECT_EQ(response.body.value, GetParam().body) << address;
}

// status is 0 where no response head arrived; a stalled body keeps its 200 and its partial text
// while ending timed_out, and an address without scheme or an empty one gives failed.
INSTANTIATE_TEST_SUITE_P(
    Servers, TransferOutcome,
    ::testing::Values(OutcomeCase{"page", "http://{http}/page?body=ok", HttpOutcome::completed, 200, "ok"},
                      OutcomeCase{"empty_page", "http://{http}/bytes?n=0", HttpOutcome::completed, 200, ""},
                      OutcomeCase{"not_found", "http://{http}/not-found", HttpOutcome::completed, 404,
                                  "<html><head><title>404 Not Found</title></head><body>missing</body></html>"},
                      OutcomeCase{"refused", "http://{closed}/", HttpOutcome::connect_failed, 0, ""},
                      OutcomeCase{"silent", "http://{http}/silent", HttpOutcome::timed_out, 0, ""},
                      OutcomeCase{"stalled_part_way", "http://{http}/stall", HttpOutcome::timed_out, 200, "partial"},
                      OutcomeCase{"no_scheme", "{http}/echo", HttpOutcome::failed, 0, ""},
                      OutcomeCase{"empty_address", "", HttpOutcome::failed, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A fetch's own limits: a body cut where it goes beyond them, and a redirect more than allowed that
// fails the fetch as such. Lists of links from strangers' servers are fetched this way.
struct LimitCase {
    const char* name;
    std::string path;
    // The body limit in bytes, then the number of redirects allowed; rows with {} use FetchLimits'
    // defaults.
    FetchLimits limits;
    HttpOutcome outcome;
    std::size_t body_bytes;
    // Whether response.cut must report that the body was cut at the limit.
    bool cut;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class WithinLimits : public FetchTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WithinLimits, cutsTheBodyOrStopsTheRedirects) {
    const LimitCase& c = GetParam();
    const HttpResponse response = fetch_response(local_servers().http(c.path), settings_, nullptr, c.limits);
    EXPECT_EQ(response.outcome, c.outcome);
    EXPECT_EQ(response.cut, c.cut);
    ASSERT_EQ(response.body.value.size(), c.body_bytes);
    // Only /bytes serves the pattern; the /chain body is the text end of chain.
    if (c.path.starts_with("/bytes")) {
        EXPECT_TRUE(response.body.value == expected_pattern(c.body_bytes));
    }
}

// 2097152 bytes, the n of body_at_the_limit; 2097153 is one over.
constexpr std::size_t two_mebibytes = 2 * 1024 * 1024;

// A limit reached exactly is no cut; one byte over, announced or not, keeps exactly the limit with
// cut set; by default 3000000 bytes pass whole. Five redirects under a limit of five complete with
// the 12-byte end of chain, a sixth gives too_many_redirects and no body, as eleven do by default.
INSTANTIATE_TEST_SUITE_P(
    Limits, WithinLimits,
    ::testing::Values(
        LimitCase{
            "body_at_the_limit", "/bytes?n=2097152", {two_mebibytes, 5}, HttpOutcome::completed, two_mebibytes, false},
        LimitCase{"body_one_over", "/bytes?n=2097153", {two_mebibytes, 5}, HttpOutcome::completed, two_mebibytes, true},
        LimitCase{"body_over_unannounced",
                  "/bytes?n=3000000&length=0",
                  {two_mebibytes, 5},
                  HttpOutcome::completed,
                  two_mebibytes,
                  true},
        LimitCase{"default_limit_not_reached", "/bytes?n=3000000", {}, HttpOutcome::completed, 3000000, false},
        LimitCase{"five_redirects", "/chain?n=5", {two_mebibytes, 5}, HttpOutcome::completed, 12, false},
        LimitCase{"six_redirects", "/chain?n=6", {two_mebibytes, 5}, HttpOutcome::too_many_redirects, 0, false},
        LimitCase{"eleven_redirects_by_default", "/chain?n=11", {}, HttpOutcome::too_many_redirects, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, elapsedTime_runsUntilTheWholeAnswerArrived) {
    const HttpResponse slow = fetch_response(local_servers().http("/delay?s=1&body=slow"), settings_);
    EXPECT_EQ(slow.body.value, "slow");
    EXPECT_EQ(slow.outcome, HttpOutcome::completed);
    // elapsed_ms counts until the body is in, so the server's one-second delay shows in it.
    EXPECT_GE(slow.elapsed_ms, 1000);
}

TEST_F(FetchTest, title_ofAPageServedInGbk) {
    // <meta charset="gbk"><title>新闻</title>, the title in GBK bytes.
    const std::string page = "%3Cmeta%20charset%3D%22gbk%22%3E%3Ctitle%3E%D0%C2%CE%C5%3C%2Ftitle%3E";
    // The page goes in the query percent-encoded so its GBK bytes survive the address; the title
    // comes back as those same four bytes.
    EXPECT_EQ(fetch_page_title(local_servers().http("/page?body=" + page), settings_), "\xD0\xC2\xCE\xC5");
}

} // namespace
} // namespace lorvane
