// The link manager and its subscription dialog over a data file of sample links and subscriptions,
// to look at by eye and for the README's picture: under Xvfb, `subscriptions_preview &` and then
// `import -window root shot.png`. It runs until it is killed; ctest does not run it. Nothing is fetched.

#include "data_dir.h"
#include "links_test_support.h"

#include "ui/kit/look.h"
#include "ui/links/subscription_dialog.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    lorvane::apply_program_look();
    const lorvane::test::DataDir dir;
    const QString weekly = u"https://lists.example/parse/weekly.json"_s;
    const QString mirror = u"https://mirror.example/jx/list5.json"_s;
    if (!dir.write_data_file(lorvane::test::file_of({
            u"[可选组合链接]"_s,
            u"我的线路=https://jx.mine.example/?url="_s,
            u"全民解析=https://jx.quanmin.example/?url="_s,
            u"线路二=https://jx.line2.example/play?v={url_encoded}"_s,
            u"云播=https://yunbo.example/?url="_s,
            u"备用=https://backup.example/?v="_s,
            u"[链接订阅]"_s,
            weekly + u"=2020年6月17日9时5分3秒|4|"_s,
            mirror + u"=2020年6月15日20时|12|超时"_s,
            u"[链接来源]"_s,
            u"全民解析="_s + weekly,
            u"线路二="_s + weekly,
            u"云播="_s + weekly,
            u"备用="_s + weekly,
            u"[订阅中已移除]"_s,
            u"云播=https://yunbo.example/?url="_s,
            u"[链接检测]"_s,
            u"全民解析=132|正常|2020年6月17日9时"_s,
            u"线路二=-1|超时|2020年6月17日9时"_s,
        }))) {
        return 1;
    }
    const lorvane::Services services = dir.services();
    lorvane::MainWindow main(services);
    lorvane::LinkManagerWindow manager(services, main);
    // The manager at the top of the screen and the dialog below it, so that both show whole.
    constexpr QPoint manager_place{40, 10};
    constexpr int gap = 40;
    manager.move(manager_place);
    manager.show();
    lorvane::SubscriptionDialog dialog(services, manager.subscription_updater(), manager);
    dialog.move(manager_place + QPoint(0, manager.frameGeometry().height() + gap));
    dialog.show();
    return QApplication::exec();
}
