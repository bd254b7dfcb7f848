// "Config.ini" read at start-up with N branch lines (every name checked against those read
// before it): the time grows with N, not with N squared.
//
// Release build on the shared 8-core build machine: 10,000 / 40,000 lines took 1.4 s / 17.9 s
// while each name was compared with every one before it, and 0.16 s / 0.56 s with the names
// looked up in a hash.
#include "app/engine/uCompDM.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ConfigLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[svodconnection]\nip=svod\n[objectsconnection]\n");
    for (int i = 0; i < state.range(0); ++i)
        f.write(QStringLiteral("Филиал №%1=\\\\server%2\\branch\n").arg(i).arg(i % 50).toUtf8());
    f.close();
    for (auto _ : state) {
        TCompConfig c;
        c.Load(path);
        benchmark::DoNotOptimize(c.ObjectsDict->Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConfigLoad)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
