// A name resolver for the real program in tests, put in front of the system's with LD_PRELOAD, so
// that a check of the program's entries meets answers the test decides, with no name server:
//   www.answers.quillaby.test   is 127.0.0.1 at once;
//   <anything>.held.quillaby.test  is looked up until the test lets it go: the look-up makes a file
//                               named as the host in the folder QUILLABY_TEST_RESOLVER names as it
//                               starts (the test so sees which look-ups are under way), and ends,
//                               finding nothing, once the file "release" is there (or after two
//                               minutes, so that nothing waits for ever).
// Every other name goes to the system's resolver.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

int systemLookup(const char* node, const char* service, const addrinfo* hints, addrinfo** found)
{
    static const auto next = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, found) : EAI_FAIL;
}

// One record for the loopback address, laid out as the C library's own, which freeaddrinfo frees:
// the address after the record in one block, the canonical name in a block of its own.
int loopback(const char* node, addrinfo** found)
{
    auto* record = static_cast<addrinfo*>(std::calloc(1, sizeof(addrinfo) + sizeof(sockaddr_in)));
    if (record == nullptr)
        return EAI_MEMORY;
    auto* address = reinterpret_cast<sockaddr_in*>(record + 1);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    record->ai_family = AF_INET;
    record->ai_socktype = SOCK_RAW;
    record->ai_addrlen = sizeof(sockaddr_in);
    record->ai_addr = reinterpret_cast<sockaddr*>(address);
    record->ai_canonname = ::strdup(node);
    *found = record;
    return 0;
}

bool endsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text);
    const size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

int heldUntilReleased(const char* node)
{
    const char* folder = std::getenv("QUILLABY_TEST_RESOLVER");
    if (folder == nullptr || std::strchr(node, '/') != nullptr)
        return EAI_NONAME;
    const std::string held = std::string(folder) + "/" + node;
    const std::string release = std::string(folder) + "/release";
    const int marker = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0)
        ::close(marker);
    struct stat status
    {
    };
    for (int step = 0; step < 12000 && ::stat(release.c_str(), &status) != 0; ++step) {
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return EAI_NONAME;
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found)
{
    if (node != nullptr && std::strcmp(node, "www.answers.quillaby.test") == 0)
        return loopback(node, found);
    if (node != nullptr && endsWith(node, ".held.quillaby.test"))
        return heldUntilReleased(node);
    return systemLookup(node, service, hints, found);
}
