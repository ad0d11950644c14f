// Language string lookups as the display and frame paths make them: the shipped texts loaded, plain strings
// and list entries asked for by number, and numbers the table does not hold.
#include <benchmark/benchmark.h>

#include <string>

#include "model/LangStringNumbers.h"
#include "files/LanguageFiles.h"

namespace {

const char* const kLangBenchFile =
    "[STRINGS]\n3=Канал\n5=Термостат\n21=ПИД\n59=ДТП\n123=Нет\n34700=Выключен\n34709=Анализ\n"
    "[STRING_LISTS]\n347=34700;34700;34700;34700;34700;34700;34700;34700;34700;34709;\n";

LanguageTable& LangBenchTable() {
    static LanguageTable table;
    static const bool loaded = (LoadLanguageText(table, kLangBenchFile), true);
    (void)loaded;
    return table;
}

void BM_LangStringPlain(benchmark::State& state) {
    LanguageTable& table = LangBenchTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Get(kLangChannel, 0));
    }
}
BENCHMARK(BM_LangStringPlain);

void BM_LangStringListEntry(benchmark::State& state) {
    LanguageTable& table = LangBenchTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Get(kLangStageNames, 9));
    }
}
BENCHMARK(BM_LangStringListEntry);

void BM_LangStringMissing(benchmark::State& state) {
    LanguageTable& table = LangBenchTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Get(60000, 0));
    }
}
BENCHMARK(BM_LangStringMissing);

// The process's table, as the callers reach it.
void BM_GetLangString(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetLangString(kLangNone, 0));
    }
}
BENCHMARK(BM_GetLangString);

}  // namespace
