#include "studio/sources/folder_scan.h"

#include <QWidget>
#include <exception>

#include "studio/widgets/background_task.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

std::shared_ptr<std::atomic<bool>> StartFolderScan(QWidget* page, std::string folder,
                                                   std::function<void(const QString& directory)> progress,
                                                   std::function<void(SourceScanResult result)> done,
                                                   std::vector<std::string> exclude) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto relay = ProgressRelay<std::string>::Create(
      page, [progress = std::move(progress)](const std::string& directory) { progress(FromRecord(directory)); });
  RunInBackground<SourceScanResult>(
      page,
      [folder = std::move(folder), cancel, relay, exclude = std::move(exclude)] {
        SourceScanner scanner;
        scanner.SetExclude(exclude);
        scanner.OnProgress = [relay](const std::string& directory) { relay->Post(directory); };
        return scanner.Run(folder, cancel.get());
      },
      [page, relay, done = std::move(done)](SourceScanResult result, std::exception_ptr error) {
        relay->Flush();
        done(std::move(result));
        if (!error) return;
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          ShowError(page, e);
        }
      });
  return cancel;
}

}  // namespace bookloom::studio
