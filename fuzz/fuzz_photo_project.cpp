// The photos' own project as the program opens it at start: the project file and the project
// database of <workspace>/photos, read as "<obuser.obx>@@@@<obuser.poi>", then every photo and
// media item its records name loaded as the photo list loads them. The seeds' records name
// photos below a placeholder folder, which becomes a folder of this run holding a tagged photo.
//
// The tag tool may be asked only about a private copy below the program's temporary folders; a
// file made outside the project folder and those folders, or a photo file changed, fails the run.
#include "FuzzSupport.h"

#include "MediaItem.h"
#include "Photo.h"
#include "PhotoManager.h"
#include "PhotoProject.h"
#include "PhotoSeeds.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string& runtimeFolder()
{
    static const std::string folder = fuzz::home() + "/run";
    return folder;
}

// Only "<tool> -n -w exif -- <copy>" with the copy below the temporary folders.
bool toolOnPrivateCopy(const char* const* argv)
{
    const char* const expected[] = {"-n", "-w", "exif", "--"};
    for (int i = 0; i < 4; ++i)
        if (!argv[i + 1] || std::string(argv[i + 1]) != expected[i])
            return false;
    return argv[5] && !argv[6] && std::string(argv[5]).starts_with(runtimeFolder() + "/") &&
           std::string(argv[5]).find("/../") == std::string::npos;
}

// The folder that stands for the placeholder: this run's photo folder, padded to the
// placeholder's length with "./" so the records keep their lengths.
const std::string& photoFolder()
{
    static const std::string folder = [] {
        std::string f = fuzz::scratch() + "/shots";
        fs::create_directories(f);
        std::ofstream(f + "/a.jpg", std::ios::binary) << fuzz::taggedJpeg();
        // Without a date in its tags: the photo asks the tag tool.
        std::ofstream(f + "/c.jpg", std::ios::binary) << fuzz::taggedJpeg(false);
        std::ofstream(f + "/b.mp4", std::ios::binary) << "not really a film";
        while (f.size() + 2 <= fuzz::kPhotoFolderPlaceholder.size())
            f += "/.";
        if (f.size() != fuzz::kPhotoFolderPlaceholder.size())
            f.insert(f.rfind("/shots") + 1, "/");
        if (f.size() != fuzz::kPhotoFolderPlaceholder.size())
            fuzz::fail("the photo folder does not fit the placeholder");
        return f;
    }();
    return folder;
}

void replaceAll(std::string& bytes, const std::string& from, const std::string& to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

bool below(const std::string& path, const std::string& folder)
{
    return path.starts_with(folder + "/");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& photos = photoFolder();
    fuzz::forbidPrograms(&toolOnPrivateCopy);
    fuzz::Input in(data, size);
    const std::string project = in.part("@@@@");
    std::string store(reinterpret_cast<const char*>(in.rest()), in.restSize());
    replaceAll(store, fuzz::kPhotoFolderPlaceholder, photos);
    replaceAll(store, utf16(fuzz::kPhotoFolderPlaceholder), utf16(photos));

    const std::string folder = fuzz::scratch() + "/workspace/photos";
    fuzz::resetFolder(folder);
    std::ofstream(folder + "/obuser.obx", std::ios::binary) << project;
    std::ofstream(folder + "/obuser.poi", std::ios::binary) << store;
    const std::string photo = readAll(fuzz::scratch() + "/shots/a.jpg");
    const std::set<std::string> before = fuzz::listTree(fuzz::home());

    {
        CPhotoManager manager([] { return CPhotoProject::getInstance().getDoc(); });
        if (CPhotoProject::getInstance().open(CString(fuzz::wide(folder))))
            manager.loadFromProject();
        for (CPhoto* p = manager.firstPhoto(); p; p = p->m_pNext)
        {
            volatile int sink = p->getTimeText().GetLength() + p->getDateText().GetLength() + p->getOrientation();
            (void)sink;
        }
        for (CMediaItem* m = manager.firstMediaItem(); m; m = m->m_pNext)
        {
            volatile int sink = m->getPath().GetLength();
            (void)sink;
        }
        manager.clearAll();
        CPhotoProject::getInstance().close();
    }

    if (readAll(fuzz::scratch() + "/shots/a.jpg") != photo)
        fuzz::fail("loading the project changed a photo");
    for (const std::string& p : fuzz::listTree(fuzz::home()))
        if (!before.count(p) && !below(p, folder) && !below(p, runtimeFolder()) && !below(p, fuzz::home() + "/.cache"))
            fuzz::fail("a file outside the project and the temporary folders: " + p);
    return 0;
}
