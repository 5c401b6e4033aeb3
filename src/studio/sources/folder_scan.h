#pragma once
// A folder scan as a page runs it: the core's SourceScanner on a worker
// thread, stopped through a flag, its progress and its result handed back to
// the page's thread.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sources/source_scan.h"

class QWidget;

namespace bookloom::studio {

// Starts scanning folder. progress(directory) runs on page's thread while the
// scan runs; done(result) once it has ended, complete, stopped or failed;
// then an error the scan raised is shown by the standard error display.
// Setting the returned flag stops the scan; nothing runs once page is gone.
// exclude: the project's exclusion patterns (PathPatternMatch).
std::shared_ptr<std::atomic<bool>> StartFolderScan(QWidget* page, std::string folder,
                                                   std::function<void(const QString& directory)> progress,
                                                   std::function<void(SourceScanResult result)> done,
                                                   std::vector<std::string> exclude = {});

}  // namespace bookloom::studio
