// Exports read and written by Python's cryptography package (tests/tools/kiv_export.py), run
// through the shell.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/test_env.h"
#include "vault/transfer/export_import.h"
#include "vault/transfer/export_test_entries.h"

namespace kiv::export_import {
namespace {
namespace fs = std::filesystem;

Json sample_entries() {
    return test::sample_export_entries();
}

using test::pw;

std::string python_tool() {
    return std::string(KIV_PYTHON) + " " + KIV_TEST_TOOLS_DIR + "/kiv_export.py";
}

bool python_available() {
    return std::string(KIV_PYTHON).size() > 0;
}

// Runs a shell command and gives its stdout; fails the test on a non-zero status.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    return out;
}

using test::message_of;

class ExportInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!python_available()) GTEST_SKIP() << "no Python interpreter";
    }
    test::TempDir dir_;
};

TEST_F(ExportInteropTest, AnExportIsReadByPythonCryptography) {
    const Json entries = sample_entries();
    const fs::path file = dir_ / "export.json";
    write_export_file(file,
                      encrypted_export_bytes(entry_list_from_json(entries), "エクスポート用pw"));
    const std::string plain =
        run(python_tool() + " decrypt '" + file.string() + "' 'エクスポート用pw'");
    EXPECT_EQ(plain, json_text::dump_compact(entries));
}

TEST_F(ExportInteropTest, ExportMadeByPythonCryptographyImports) {
    const Json entries = sample_entries();
    const fs::path plain = dir_ / "entries.json";
    const fs::path file = dir_ / "from_python.json";
    test::write_file(plain, json_text::dump_compact(entries));
    run(python_tool() + " encrypt '" + plain.string() + "' 'pässword' '" + file.string() + "'");
    EXPECT_TRUE(is_encrypted_export_file(file));
    EXPECT_EQ(parse_import_file(file, pw("pässword")), entries);
}

TEST_F(ExportInteropTest, EncryptedPlaintextThatIsNotAListIsRefused) {
    // The same derivation and token as an export, holding an object instead of a list.
    const fs::path plain = dir_ / "object.json";
    const fs::path file = dir_ / "object_export.json";
    test::write_file(plain, R"({"entries": []})");
    run(python_tool() + " encrypt '" + plain.string() + "' 'pw' '" + file.string() + "'");
    EXPECT_EQ(message_of([&] { parse_import_file(file, pw("pw")); }), MSG_IMPORT_UNSUPPORTED);
}

}  // namespace
}  // namespace kiv::export_import
