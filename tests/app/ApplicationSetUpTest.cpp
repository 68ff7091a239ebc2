#include <malloc.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/OstrelApp.h"
#include "app/TestRegistry.h"

using namespace spanwell;

class ApplicationSetUpTest : public QObject {
    Q_OBJECT
private slots:
    void smallBlocksFreedOnAWorkerWaitInNoFastBin() {
        // The nodes' texts of a tree this thread made, freed on a worker as
        // the store frees a replaced tree: none may be left in a fast bin,
        // which this thread's next large allocation would merge all at once.
        setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        std::vector<std::unique_ptr<std::string>> texts;
        for (int i = 0; i < 20'000; ++i)
            texts.push_back(std::make_unique<std::string>("/home/someone/Pictures/holiday-" + std::to_string(i)));
        std::thread([&] { texts.clear(); }).join();
        QCOMPARE(mallinfo2().fsmblks, size_t(0));
    }
};

SPANWELL_UI_TEST(ApplicationSetUpTest)
#include "ApplicationSetUpTest.moc"
