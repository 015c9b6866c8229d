// One script of operations on a data file, as the windows make them: links added, pages combined
// and recorded with their titles, a record removed, a list of links imported. The clock is fixed and
// the "fetcher" answers from a table, so that the file depends on nothing but the build. Beside the
// data file it writes every GBK conversion the program can meet, one way and the other, so that the
// two systems' converters are compared in full.
//
//     data_script <program folder>     writes <program folder>/Data/URL.ini and conversions.txt

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/link_exchange.h"
#include "text/gbk.h"
#include "text/text.h"
#include "web/web.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lorvane;

// 2020-05-01 08:30:00 UTC; each step of the script is a minute later.
constexpr std::time_t fixed_start = 1588321800;
constexpr std::time_t minute = 60;

struct Page {
    const char* address;
    const char* body; // what the fake fetcher answers, UTF-8 or GBK as servers send it
};

// Notes a step that did not do what it should, by name.
bool step(bool done, const char* name) {
    if (!done) {
        std::fprintf(stderr, "data_script: step failed: %s\n", name);
    }
    return done;
}

bool run_script(const DataFile& file) {
    bool ok = step(file.make_folder(), "make the Data folder");
    ok = step(store_links(file, {{gbk("优酷解析"), gbk("https://jx.example/?url=")},
                            {gbk("备用线路"), gbk("http://b.example/v?u=")}}),
              "add links") &&
         ok;
    ok = step(file.write_entry(selector_section(), selector_key(), "1"), "select a link") && ok;

    const std::vector<Page> pages = {
        {"https://v.example/x/cover/abc.html", "<html><head><title>第一集 超清</title></head></html>"},
        {"https://v.example/play/2", "<title>Ünïcödé &amp; 😀 emoji</title>"},
        {"http://v.example/gbk", "<meta charset=\"gbk\"><title>\xB9\xFA\xD3\xEF\xB0\xE6</title>"},
    };
    std::time_t now = fixed_start;
    std::vector<Text> stamps;
    for (const Page& page : pages) {
        const Text title = extract_page_title(Bytes{page.body});
        const Text stamp = format_timestamp(now);
        ok = step(record_history(file, stamp, title, gbk("https://jx.example/?url=") + page.address), "combine") && ok;
        stamps.push_back(stamp);
        now += minute;
    }
    ok = step(file.delete_entries(history_section(), {stamps[1]}).written, "remove a record") && ok;

    const ParsedLinks parsed = parse_link_file(R"([{"name": "导入一", "url": "https://i.example/1?u="},
        {"name": "优酷解析", "url": "https://jx.example/?url="}, {"name": "导入二", "url": "https://i.example/2?u="}])");
    ok = step(import_links(file, parsed).written, "import links") && ok;
    return ok;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

// Every single byte from 0x80 and every pair with a lead byte from 0x81, to UTF-8; every character of
// the BMP but the surrogates, and one beyond it, to GBK; and malformed UTF-8.
void write_conversions(std::ostream& out) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        out << "gbk " << hex(one) << ' ' << hex(gbk_to_utf8(one)) << '\n';
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        std::string row;
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            row += hex(gbk_to_utf8(pair)) + ' ';
        }
        out << "lead " << hex(std::string(1, static_cast<char>(lead))) << ' ' << row << '\n';
    }
    for (char32_t c = 0x80; c <= 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) {
            continue;
        }
        std::string utf8;
        append_utf8(utf8, c);
        out << hex(utf8_to_gbk(utf8)) << ((c & 0xFF) == 0xFF ? '\n' : ' ');
    }
    for (const char* malformed : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE4\xB8", "\xF3\xA0\x80\x81x"}) {
        out << "\nutf8 " << hex(malformed) << ' ' << hex(utf8_to_gbk(malformed));
    }
    out << '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: data_script <program folder>\n", stderr);
        return 2;
    }
    const lorvane::DataFile file(argv[1]);
    const bool ok = run_script(file);
    std::ofstream conversions(std::string(argv[1]) + "/conversions.txt", std::ios::binary);
    write_conversions(conversions);
    if (!ok || !conversions.good()) {
        std::fputs("data_script: a step of the script failed\n", stderr);
        return 1;
    }
    return 0;
}
