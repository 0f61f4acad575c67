/*
 * Defines one reason text; the header's extern declaration gives this const array external
 * linkage.
 */
#include "res/log_file_texts.h"

namespace res {

const char kLogNotARegularFile[] = "it is not a regular file";

}  // namespace res
