#include "process_texts.h"

std::string SurvivalCheckFailedText(const std::string& reason) {
    return "The application was started, but whether it keeps running could not be checked: " +
           reason;
}

std::string CheckFailedText(const std::string& reason) {
    return "Whether the application is still running could not be checked: " + reason;
}
