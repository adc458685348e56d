// unlha: the archiver's command lines from a shell, for support staff.
//   unlha a "/data/BIKEDATA1.LZH" "/data/*.*"      unlha l /data/BIKEDATA1.LZH
// The arguments are joined back into one command line (each quoted), run through libunlha32.so, and
// the output printed. The exit status is 0 on success, 1 on any failure.

#include "unlha32.h"

#include <cstdio>
#include <string>
#include <vector>


int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("使い方: unlha <コマンド> [スイッチ...] <書庫> [フォルダ/] [ファイル...]\n"
                   "  a 追加  u 更新  d 削除 (-jn: 無くなったファイルを削除)  e 展開 (-y 上書き, -c 新しくても上書き)\n"
                   "  x フォルダ付きで展開  l 一覧  t 検査\n",
                   stderr);
        return 2;
    }
    std::string line = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        line += ' ';
        if (arg.size() > 1 && arg[0] == '-' && arg.find(' ') == std::string::npos)
            line += arg; // a switch
        else
            line += '"' + arg + '"';
    }
    std::vector<char> output(64 * 1024 * 1024);
    const int result = Unlha(nullptr, line.c_str(), output.data(), output.size());
    std::fputs(output.data(), stdout);
    return result == 0 ? 0 : 1;
}
