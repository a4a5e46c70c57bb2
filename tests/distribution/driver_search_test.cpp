// Where the library looks for its driver on Windows: the program's own
// folder and the system folders, never the current directory, from which
// anyone who can drop a file there could have their code loaded.
//
// CTest runs this program from a folder that holds a driver, with nothing
// but the program and the library in the program's own folder.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "QDX5100_IO.h"

namespace {

const char DRIVER[] = "inpoutx64.dll";

std::string Folder_Of(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}

std::string Beside_Program() { return Folder_Of(nullptr) + "\\" + DRIVER; }

class DriverSearch : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetFileAttributesA(DRIVER), INVALID_FILE_ATTRIBUTES)
            << "expected a driver in the current directory";
        DeleteFileA(Beside_Program().c_str()); // left over from an aborted run
    }

    void TearDown() override
    {
        Library_Release();
        DeleteFileA(Beside_Program().c_str());
    }
};

} // namespace

TEST_F(DriverSearch, IgnoresADriverInTheCurrentDirectory)
{
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    EXPECT_EQ(GetModuleHandleA(DRIVER), nullptr);

    // The file itself is a good driver: the legacy search, which ends with
    // the current directory, does load it.
    HMODULE planted = LoadLibraryA(DRIVER);
    ASSERT_NE(planted, nullptr);
    FreeLibrary(planted);
}

TEST_F(DriverSearch, LoadsTheSameDriverBesideTheProgram)
{
    ASSERT_TRUE(CopyFileA(DRIVER, Beside_Program().c_str(), TRUE));

    EXPECT_EQ(Library_Initial(), 1);
    EXPECT_EQ(GPIO_ReadGPI_1(), 0);
    HMODULE loaded = GetModuleHandleA(DRIVER);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Folder_Of(loaded), Folder_Of(nullptr));
}
