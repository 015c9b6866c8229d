// The main window with a Tencent Video page pasted and the ranked menu open, over sample links with
// results for that site, to look at by eye and for the README's picture: under Xvfb,
// `ranked_menu_preview &` and then `import -window root shot.png`. It runs until it is killed; ctest
// does not run it. Nothing is fetched and nothing is checked. With the argument "selector" the link
// selector's list opens instead, with each item's mark.

#include "data_dir.h"

#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QPoint>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    lorvane::apply_program_look();
    const lorvane::test::DataDir dir;
    const QString at = u"|2020年6月17日9时5分3秒"_s;
    if (!dir.write_data_file(lorvane::test::file_of({
            u"[可选组合链接]"_s,
            u"我的线路=https://jx.mine.example/?url="_s,
            u"全民解析=https://jx.quanmin.example/?url="_s,
            u"线路二=https://jx.line2.example/play?v={url_encoded}"_s,
            u"云播=https://yunbo.example/?url="_s,
            u"备用=https://backup.example/?v="_s,
            u"新加的线路=https://new.example/?url="_s,
            u"[组合框配置]"_s,
            u"默认选中项=0"_s,
            u"粘贴后自动检测=0"_s,
            u"[播放检测]"_s,
            u"我的线路@v.qq.com=-1|无视频(解析失败,请更换线路)"_s + at,
            u"全民解析@v.qq.com=812"_s + u"|正常"_s + at,
            u"线路二@v.qq.com=-1|超时"_s + at,
            u"云播@v.qq.com=1460|正常"_s + at,
            u"备用@v.qq.com=95|正常(仅连通)"_s + at,
        }))) {
        return 1;
    }
    lorvane::MainWindow window(dir.services());
    window.set_pasted_address(u"https://v.qq.com/x/cover/mzc00200abc/x0041.html"_s);
    constexpr QPoint window_place{40, 40};
    window.move(window_place);
    window.show();
    constexpr int settle_ms = 800;
    const bool selector = argc > 1 && QByteArray(argv[1]) == "selector";
    QTimer::singleShot(settle_ms, &window, [&window, selector] {
        if (selector) {
            window.findChild<QComboBox*>(u"组合框1"_s)->showPopup();
        } else {
            window.findChild<QToolButton*>(u"组合打开菜单按钮"_s)->click();
        }
    });
    return QApplication::exec();
}
