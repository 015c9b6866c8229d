// The cases of long link lists: the link manager opened over 20,000 links, an import of many bare
// addresses of one host through the window, the import of a long JSON list as users trade them, and
// storing a few thousand links into a long history.

#include "cases.h"
#include "data_files.h"
#include "measure.h"

#include "store/data_file.h"
#include "store/link_exchange.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace lorvane::bench {

namespace {

// The links the cases add: names a user's list holds, each address its own.
Text extra_link_line(std::size_t i) {
    const Text n = format_integer(static_cast<std::int64_t>(i));
    return "line" + n + "=https://jx" + n + ".example/?url=\r\n";
}

QWidget& link_list_viewport(LinkManagerWindow& window) {
    auto* const list = window.findChild<QTableView*>(u"超级列表框1"_s);
    if (list == nullptr) {
        fail("the link manager has no list");
    }
    return *list->viewport();
}

} // namespace

Text generate_data_file_with_links(std::size_t records, std::size_t extra_links) {
    Text bytes = generate_data_file(records);
    Text lines;
    for (std::size_t i = 0; i < extra_links; ++i) {
        lines += extra_link_line(i);
    }
    // The links section comes first; the extra links go after its fifty.
    const std::size_t next_header = bytes.find("\r\n[");
    bytes.insert(next_header == Text::npos ? bytes.size() : next_header + 2, lines);
    return bytes;
}

Run link_manager_run(const ProgramFolder& folder) {
    folder.restore();
    // The main window the link manager belongs to, kept for every run.
    struct Owner {
        explicit Owner(const ProgramFolder& folder) : services(services_answering_at_once(folder.path())) {}
        Services services;
        MainWindow main{services};
    };
    const auto owner = std::make_shared<Owner>(folder);
    return [owner] {
        const Stopwatch watch;
        const auto window = std::make_unique<LinkManagerWindow>(owner->services, owner->main);
        const PaintProbe probe(link_list_viewport(*window));
        window->show();
        wait_until_painted(probe);
        const double ms = watch.elapsed_ms();
        if (window->listed_names().size() < link_count) {
            fail("the link manager does not list the links");
        }
        return ms;
    };
}

Spread time_link_manager(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, link_manager_run(folder));
}

namespace {

// Bare addresses of one host: every one is named by the host, so each needs a number of its own. The
// host is short, as many are: a name that short is held inside its string object, not apart from it.
std::string text_of_one_host(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "https://jx.example/api/?v=" + std::to_string(i) + "&url=\n";
    }
    return text;
}

// A list as users trade it: an indented JSON array of named links, in UTF-8, the names Chinese.
std::string json_list(std::size_t entries) {
    std::string json = "[\n";
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        json += "    {\n        \"name\": \"解析线路" + n + "\",\n        \"url\": \"https://jx" + n +
                ".example/?url=\",\n        \"type\": 0\n    }" + (i + 1 < entries ? ",\n" : "\n");
    }
    return json + "]\n";
}

} // namespace

namespace {

// The list file of an import beside a main window over the data file.
struct ImportFrom {
    ImportFrom(const ProgramFolder& folder, std::size_t lines, ImportFile kind)
        : path(dir.path() + (kind == ImportFile::json_list ? u"/links.json"_s : u"/links.txt"_s)),
          services(services_answering_at_once(folder.path())) {
        const std::string text = kind == ImportFile::json_list ? json_list(lines) : text_of_one_host(lines);
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            fail("cannot write the import file");
        }
    }
    QTemporaryDir dir;
    QString path;
    Services services;
    MainWindow main{services};
};

} // namespace

Run import_run(const ProgramFolder& folder, std::size_t lines, ImportFile kind) {
    folder.restore();
    const auto from = std::make_shared<ImportFrom>(folder, lines, kind);
    return [&folder, from, lines] {
        folder.restore();
        const auto window = std::make_unique<LinkManagerWindow>(from->services, from->main);
        MessageBox::setNextAnswer(MessageBox::Ok);
        const Stopwatch watch;
        window->import_links_from(from->path);
        const double ms = watch.elapsed_ms();
        if (window->listed_names().size() != link_count + lines) {
            fail("the import did not add every line");
        }
        return ms;
    };
}

Spread time_import(const ProgramFolder& folder, std::size_t lines, int repetitions, ImportFile kind) {
    return median_of_runs(repetitions, import_run(folder, lines, kind));
}

Run store_links_run(const ProgramFolder& folder, std::size_t count) {
    auto links = std::make_shared<std::vector<CombinationLink>>();
    for (std::size_t i = 0; i < count; ++i) {
        const Text n = format_integer(static_cast<std::int64_t>(i));
        links->push_back({"new" + n, "https://new" + n + ".example/?url="});
    }
    return [&folder, links] {
        folder.restore();
        const Stopwatch watch;
        const bool stored = store_links(folder.data(), *links);
        const double ms = watch.elapsed_ms();
        if (!stored) {
            fail("storing the links failed");
        }
        return ms;
    };
}

Spread time_store_links(const ProgramFolder& folder, std::size_t count, int repetitions) {
    return median_of_runs(repetitions, store_links_run(folder, count));
}

} // namespace lorvane::bench
