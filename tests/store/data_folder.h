#pragma once

// The data file of a fresh temporary program folder for one test, its Data folder made. The store's
// operations are at hand under their own names, over this file.

#include "store/data_file.h"
#include "store/section_keys.h"
#include "temp_folder.h"
#include "text/gbk.h"

#include <initializer_list>
#include <string_view>

namespace lorvane::test {

// The file's lines, written in UTF-8 in the test and stored in GBK, each ended by CR LF.
inline Text file_of(std::initializer_list<std::string_view> lines) {
    Text file;
    for (const std::string_view line : lines) {
        file += gbk(line) + "\r\n";
    }
    return file;
}

class DataFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(file_.make_folder()); }

    // Writes the data file byte by byte.
    void write_data(const std::string& bytes) { write_bytes(data_file_path(), bytes); }
    std::string data() const { return read_bytes(data_file_path()).value_or("(no file)"); }

    const Text& data_file_path() const { return file_.path(); }
    const Text& data_folder_path() const { return file_.folder_path(); }
    Text read_data_text() const { return file_.read_text(); }
    TextList list_section_keys(const Text& header) const { return lorvane::list_section_keys(file_, header); }
    Text read_entry(const Text& section, const Text& key) const { return file_.read_entry(section, key); }
    bool write_entry(const Text& section, const Text& key, const Text& value) const {
        return file_.write_entry(section, key, value);
    }
    bool delete_entry(const Text& section, const Text& key) const { return file_.delete_entry(section, key); }
    bool delete_section(const Text& section) const { return file_.delete_section(section); }
    RemovalResult delete_entries(const Text& section, const TextList& keys) const {
        return file_.delete_entries(section, keys);
    }

    TempFolder run_dir_;
    lorvane::DataFile file_{run_dir_.path()};
};

} // namespace lorvane::test
