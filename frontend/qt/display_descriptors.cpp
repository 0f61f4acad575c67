#include "display_descriptors.h"

#include <QtGlobal>

namespace {

constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";

}  // namespace

DrawingWithoutPassedDescriptors::DrawingWithoutPassedDescriptors() {
    if (qEnvironmentVariableIsSet(kNoSharedMemory)) return;
    m_set = qputenv(kNoSharedMemory, QByteArrayLiteral("1"));
}

DrawingWithoutPassedDescriptors::~DrawingWithoutPassedDescriptors() {
    if (m_set) qunsetenv(kNoSharedMemory);
}
