// The window of the Windows program: its commands driven through their menu ids and keys,
// its dialogs and message boxes answered from a second thread as a user would, and the files
// it reads and writes.
#include "dialoganswerer.h"
#include "form1.h"
#include "messagetexts.h"
#include "testfiles.h"
#include "winsettings.h"
#include "wintest.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

using wintest::readFile;
using wintest::TempFolder;
using wintest::writeFile;

// Types `name` into a file dialog's name box and presses its OK button.
std::function<void(HWND)> chooseFile(const fs::path& name) {
    return [name](HWND dialog) {
        Sleep(200);                                   // until the dialog has filled its boxes
        SetDlgItemTextW(dialog, 0x47C, name.c_str()); // the name box of the Explorer dialog
        SetDlgItemTextW(dialog, 0x480, name.c_str()); // and of the older one
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}

void send(const TForm1& form, WORD command) {
    SendMessageW(form.handle(), WM_COMMAND, command, 0);
}

// Runs the window's messages until Exit has closed it.
void exitAndWait(TForm1& form) {
    send(form, TForm1::Exit1);
    MSG msg;
    for (int i = 0; form.handle() && i < 1000 && GetMessageW(&msg, nullptr, 0, 0) > 0; ++i)
        DispatchMessageW(&msg);
}

// Presses a key with Ctrl held through the window's accelerators, as the message loop does.
void pressCtrl(const TForm1& form, WORD key) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    MSG msg{form.handle(), WM_KEYDOWN, key, 1, 0, {}};
    CHECK(form.translate(msg));
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

std::wstring menuText(HMENU menu, UINT position) {
    wchar_t buffer[256] = {};
    GetMenuStringW(menu, position, buffer, 256, MF_BYPOSITION);
    return buffer;
}

std::string allByteValues() {
    std::string b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

} // namespace

TEST(menuBarAndKeys) {
    TForm1 form({});
    CHECK(GetMenu(form.handle()) == form.MainMenu);
    const std::wstring top[] = {L"File", L"Edit", L"Format", L"Help"};
    CHECK_EQ(GetMenuItemCount(form.MainMenu), int(std::size(top)));
    for (UINT i = 0; i < std::size(top); ++i)
        CHECK(menuText(form.MainMenu, i) == top[i]);
    // The edit entries wait for a selection or the clipboard; the context menu's too.
    for (WORD id : {TForm1::Undo1, TForm1::Cut1, TForm1::Copy1, TForm1::Paste1, TForm1::Delete1})
        CHECK(GetMenuState(form.Edit1, id, MF_BYCOMMAND) & MF_GRAYED);
    CHECK(!(GetMenuState(form.Edit1, TForm1::SelectAll1, MF_BYCOMMAND) & MF_GRAYED));
    CHECK(GetMenuState(form.PopupMenu1, TForm1::Paste2, MF_BYCOMMAND) & MF_GRAYED);
    // Every key named in a caption is one the accelerators know, for that very entry.
    ACCEL keys[64];
    const int count = CopyAcceleratorTableW(form.accelerators(), keys, 64);
    for (HMENU menu : {form.File1, form.Edit1, form.Format1, form.About1}) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const std::wstring caption = menuText(menu, UINT(i));
            const std::size_t tab = caption.find(L'\t');
            if (tab == std::wstring::npos)
                continue;
            const std::wstring key = caption.substr(tab + 1);
            const WORD id = WORD(GetMenuItemID(menu, i));
            bool found = false;
            for (int k = 0; k < count; ++k) {
                const bool ctrl = keys[k].fVirt & FCONTROL;
                const std::wstring named = key == L"Del" ? L"" : key.substr(5);
                found |= keys[k].cmd == id &&
                         (key == L"Del" ? keys[k].key == VK_DELETE && !ctrl
                                        : ctrl && keys[k].key == named[0] && named.size() == 1);
            }
            CHECK(found);
        }
    }
}

TEST(helpEntriesShowTheirTexts) {
    TForm1 form({});
    const std::pair<WORD, const char*> cases[] = {{TForm1::Changelog1, messagetexts::Changelog},
                                                  {TForm1::N8, messagetexts::About},
                                                  {TForm1::Vista1, messagetexts::Vista}};
    for (const auto& [command, latin1] : cases) {
        DialogAnswerer box;
        send(form, command);
        CHECK(box.finish());
        CHECK(box.title == L"Information");
        std::wstring expected;
        for (const char* c = latin1; *c; ++c)
            expected += wchar_t(static_cast<unsigned char>(*c));
        CHECK(box.text == expected);
    }
}

TEST(startsWithTheNamedFileAndSavesItBack) {
    TempFolder folder;
    const fs::path file = folder / L"\u0444\u0430\u0439\u043b \u00e4.nfo";
    writeFile(file, allByteValues());
    TForm1 form({file.wstring()});
    CHECK(CurrentFileName == file);
    CHECK(form.Memo1->document().bytes() == allByteValues());
    writeFile(file, "changed outside");
    pressCtrl(form, 'S'); // Save, through its key
    CHECK(readFile(file) == allByteValues());
}

TEST(openThroughItsDialog) {
    TempFolder folder;
    const fs::path file = folder / L"chosen.txt";
    writeFile(file, "line one\r\nline two\r\n");
    TForm1 form({});
    DialogAnswerer dialog(chooseFile(file));
    send(form, TForm1::Rpen1);
    CHECK(dialog.finish());
    CHECK(form.Memo1->document().bytes() == "line one\r\nline two\r\n");
    CHECK(fs::equivalent(CurrentFileName, file));
}

TEST(saveWithoutNameAsksForOne) {
    TempFolder folder;
    const fs::path file = folder / L"new \u65e5\u672c.txt";
    TForm1 form({});
    CurrentFileName.clear();
    DialogAnswerer dialog(chooseFile(file));
    send(form, TForm1::Save1);
    CHECK(dialog.finish());
    CHECK(fs::equivalent(CurrentFileName, file));
    CHECK(fs::exists(file));
    CHECK_EQ(fs::file_size(file), std::uintmax_t(0));
}

TEST(errorsShowInTheErrorBox) {
    TempFolder folder;
    TForm1 form({});
    // A folder where the document's file should be: the save is refused.
    const fs::path sub = folder / L"sub";
    fs::create_directory(sub);
    CurrentFileName = sub;
    {
        DialogAnswerer box;
        send(form, TForm1::Save1);
        CHECK(box.finish());
        CHECK(box.title == L"Scrivora");
        // The system's reason and the old file's state on the second line.
        CHECK(box.text.starts_with(L"Cannot create file " + sub.wstring() + L".\n"));
        CHECK(box.text.ends_with(L". The old file is whole."));
    }
    // A file that is not there: the document and its name stay as they were.
    writeFile(folder / L"kept.txt", "kept");
    form.OpenFile(folder / L"kept.txt");
    const fs::path missing = folder / L"missing \u00fc.txt";
    DialogAnswerer box;
    CHECK(!form.dispatch([&] { form.OpenFile(missing); }));
    CHECK(box.finish());
    CHECK(box.text == L"Cannot open file " + missing.wstring() + L".");
    CHECK(form.Memo1->document().bytes() == "kept");
    CHECK(CurrentFileName == folder / L"kept.txt");
}

TEST(newEmptiesAndExitAsksNothing) {
    TempFolder folder;
    writeFile(folder / L"a.txt", "some text");
    TForm1 form({(folder / L"a.txt").wstring()});
    pressCtrl(form, 'N');
    CHECK_EQ(form.Memo1->document().length(), Position(0));
    CHECK(CurrentFileName.empty());
    DialogAnswerer none;
    exitAndWait(form);
    CHECK(!none.finish());
    CHECK(form.handle() == nullptr);
}

TEST(editorDrawsTheVgaGlyphsOnTheCellGrid) {
    TempFolder folder;
    // A full block, a blank, and a TAB reaching column 8, where an underscore stands.
    writeFile(folder / L"art.nfo", "\xdb \t_");
    TForm1 form({(folder / L"art.nfo").wstring()});
    const Memo& memo = *form.Memo1;
    CHECK(memo.drawsBitmaps()); // the console font lies beside the test program
    const SIZE cell = memo.cellSize();
    CHECK_EQ(cell.cx, LONG(8));
    CHECK_EQ(cell.cy, LONG(16));
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP target = CreateCompatibleBitmap(screen, 200, 40);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, target);
    SendMessageW(memo.handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const auto inked = [&](int col, int row) {
        int count = 0;
        for (int y = 0; y < cell.cy; ++y)
            for (int x = 0; x < cell.cx; ++x)
                count += GetPixel(dc, col * cell.cx + x, row * cell.cy + y) == RGB(0, 0, 0);
        return count;
    };
    const int block = inked(0, 0), blank = inked(1, 0), tab = inked(5, 0), underscore = inked(8, 0);
    const int nextRow = inked(0, 1);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    CHECK_EQ(block, 8 * 16);
    CHECK_EQ(blank, 0);
    CHECK_EQ(tab, 0);
    CHECK(underscore > 0 && underscore < 16); // one row of the cell, at most two
    CHECK_EQ(nextRow, 0);
}

TEST(settingsFileBesideTheProgram) {
    const fs::path cfg = programFolder() / L"Scrivora.cfg";
    fs::remove_all(cfg);
    CHECK(settingsFilePath() == cfg); // the build folder takes new files
    {
        TForm1 form({});
        SetWindowPos(form.handle(), nullptr, 100, 120, 640, 480, SWP_NOZORDER);
        exitAndWait(form);
        CHECK(form.handle() == nullptr);
    }
    TWindowSettings written{100, 120, 640, 480, 10, 0, 0, 0}; // the editor's own 10 points
    CHECK(readFile(cfg) == std::string(encodeWindowSettings(written).data(), 12));

    // A record from an earlier run places the window and sets the font size and word wrap,
    // which go back as they were read, as does the twelfth byte.
    const TWindowSettings earlier{50, 60, 500, 400, 14, 0, 1, 0x5A};
    const WindowSettingsBytes bytes = encodeWindowSettings(earlier);
    writeFile(cfg, std::string(bytes.data(), bytes.size()));
    {
        TForm1 form({});
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(form.handle(), &placement);
        CHECK_EQ(placement.rcNormalPosition.left, LONG(50));
        CHECK_EQ(placement.rcNormalPosition.bottom, LONG(460));
        CHECK(!form.Maximized);
        exitAndWait(form);
    }
    CHECK(readFile(cfg) == std::string(bytes.data(), bytes.size()));

    // Where the file cannot be written, Exit shows why and the window stays.
    fs::remove(cfg);
    fs::create_directory(cfg);
    {
        TForm1 form({});
        DialogAnswerer box;
        send(form, TForm1::Exit1);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        CHECK(box.finish());
        CHECK(box.text == L"Cannot create file " + cfg.wstring() + L".");
        CHECK(form.handle() != nullptr);
    }
    fs::remove_all(cfg);
}

// The record's bounds on the monitors there are now: kept while the primary monitor shows a
// piece of the window's top strip (24 rows) 40 columns wide, centred on it otherwise. The
// record keeps the outer bounds, read back here as the window's rectangle in screen pixels.
TEST(storedPlacementKeptOrCentred) {
    const fs::path cfg = programFolder() / L"Scrivora.cfg";
    RECT work{};
    CHECK(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const LONG workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    CHECK(workWidth >= 1000 && workHeight >= 600); // the cases below assume a usual screen
    struct Case {
        const char* name;
        std::int16_t left, top;
        bool kept;
    };
    const Case cases[] = {
        {"top left corner", 0, 0, true},
        {"a little above and left", -40, -4, true},
        {"near the corner", 10, 10, true},
        {"partly left of the screen", -40, 10, true},
        {"top strip above the screen", -40, -30, false},
        {"far beyond the screen", 5000, 5000, false},
        {"left of the screen, 40 columns short", -700, 100, false},
    };
    for (const Case& c : cases) {
        const TWindowSettings stored{c.left, c.top, 640, 480, 10, 0, 0, 0};
        const WindowSettingsBytes bytes = encodeWindowSettings(stored);
        writeFile(cfg, std::string(bytes.data(), bytes.size()));
        TForm1 form({});
        RECT r{};
        GetWindowRect(form.handle(), &r);
        const LONG left = c.kept ? c.left : work.left + (workWidth - 640) / 2;
        const LONG top = c.kept ? c.top : work.top + (workHeight - 480) / 2;
        if (std::abs(r.left - left) > 1 || std::abs(r.top - top) > 1 || r.right - r.left != 640 ||
            r.bottom - r.top != 480)
            wintest::fail(__FILE__, __LINE__,
                          std::string(c.name) + ": placed at " + std::to_string(r.left) + "," +
                              std::to_string(r.top) + " size " + std::to_string(r.right - r.left) +
                              "x" + std::to_string(r.bottom - r.top) + ", expected " +
                              std::to_string(left) + "," + std::to_string(top) + " 640x480");
    }
    fs::remove_all(cfg);
}

// A size past the record's 16 bits is stored as the largest it holds, not cut to its low bits
// (40000 would come back -25536).
TEST(sizePastSixteenBitsStoredClamped) {
    const fs::path cfg = programFolder() / L"Scrivora.cfg";
    fs::remove_all(cfg);
    {
        TForm1 form({});
        // Windows keeps a shown window within its largest tracking size, a little more than
        // the screen; the normal bounds of a minimized window are taken as given.
        ShowWindow(form.handle(), SW_SHOWMINNOACTIVE);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(form.handle(), &placement);
        placement.rcNormalPosition = {100, 120, 100 + 40000, 120 + 40000};
        placement.showCmd = SW_SHOWMINNOACTIVE;
        CHECK(SetWindowPlacement(form.handle(), &placement));
        exitAndWait(form);
    }
    const std::string bytes = readFile(cfg);
    CHECK_EQ(bytes.size(), std::size_t(12));
    WindowSettingsBytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    const TWindowSettings s = decodeWindowSettings(record);
    CHECK_EQ(s.Left, std::int16_t(100));
    CHECK_EQ(s.Width, std::int16_t(32767));
    CHECK_EQ(s.Height, std::int16_t(32767));
    fs::remove_all(cfg);
}

int main(int argc, char** argv) {
    return wintest::run(argc, argv);
}
