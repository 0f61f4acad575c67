#include "display_descriptors.h"

#include <sys/resource.h>

#include <QtGlobal>

namespace {

constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";

// Under a limit this low, what a desktop program opens in passing (a file
// dialog's folders, the buses, the accessibility bridge) can take the last
// descriptor. Above it the table is never full, and shared memory spares the
// program a copy of its window's image.
constexpr rlim_t kRoomyDescriptorLimit = 256;

bool DescriptorsAreFew() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kRoomyDescriptorLimit;
}

}  // namespace

DrawingWithoutPassedDescriptors::DrawingWithoutPassedDescriptors() {
    if (qEnvironmentVariableIsSet(kNoSharedMemory) || !DescriptorsAreFew()) return;
    m_set = qputenv(kNoSharedMemory, QByteArrayLiteral("1"));
}

DrawingWithoutPassedDescriptors::~DrawingWithoutPassedDescriptors() {
    if (m_set) qunsetenv(kNoSharedMemory);
}
