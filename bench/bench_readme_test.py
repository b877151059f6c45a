#!/usr/bin/env python3
"""The figures of some fixtures laid over the README's Benchmark section."""

import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

OLD_README = """# Program

Intro.

## Benchmark

Run with old options.

Measured 2026-12-20 on old machine; 5 rounds.

Old text.

| fixture | files | engine |
|---|---|---|
| many small | 10,000 | 1.000 s |
| few large | 40 | 2.000 s |
| one 2 GiB | 1 | 3.000 s |
| three folders | 9,000 | 0.500 s |

| fixture | 1 worker / cp |
|---|---|
| many small | 0.90 |
| one 2 GiB | 1.00 |

| fixture | engine | rsync |
|---|---|---|
| many small | 0.10 | 0.20 |

Targets:

- many small, engine ≤ 0.25 × cp: 0.200 (held)
- few large, engine ≤ 0.35 × cp: 0.300 (held)
- scale, engine time for 100,000 files ≤ 11 × for 10,000: 9.000 × (held)
- one 2 GiB, engine ahead of rsync -t: 0.500 × rsync (held)
- start with 100,000 saved folders < 2 s: 1.400 s at the slower order (held)

### Where the time goes

Written by hand.

## Licence

Kept.
"""

# Few large, scale 10,000, one 2 GiB and one folder measured; one 2 GiB has
# no row of worker counts now, the last table has a new column.
NEW_SECTION = """Measured 2026-12-24 on new machine; 1 rounds.

New text.

| fixture | files | engine |
|---|---|---|
| few large | 40 | 2.500 s |
| scale 10,000 | 10,000 | 0.100 s |
| one 2 GiB | 1 | 3.500 s |
| one folder | 10,000 | 0.700 s |

| fixture | 1 worker / cp |
|---|---|
| few large | 0.95 |
| scale 10,000 | 0.97 |
| one folder | 1.20 |

| fixture | engine | rsync | cp |
|---|---|---|---|
| few large | 0.10 | 0.20 | 0.30 |

Targets:

- few large, engine ≤ 0.35 × cp: 0.310 (held)
- scale 10,000, engine ahead of rsync -t: 0.400 × rsync (held)
- one folder, engine ≤ 0.25 × cp: 0.240 (held)
- start with 100,000 saved folders < 2 s: 1.500 s at the slower order (held)"""

MERGED_README = """# Program

Intro.

## Benchmark

Run with `scripts/bench.sh` (options: `--rounds N`, `--dir FOLDER`, `--only FIXTURE...`).

Measured 2026-12-20 on old machine; 5 rounds.

Rows of few large, scale 10,000, one 2 GiB, one folder measured 2026-12-24 on new machine; 1 rounds.

New text.

| fixture | files | engine |
|---|---|---|
| many small | 10,000 | 1.000 s |
| few large | 40 | 2.500 s |
| scale 10,000 | 10,000 | 0.100 s |
| one 2 GiB | 1 | 3.500 s |
| one folder | 10,000 | 0.700 s |
| three folders | 9,000 | 0.500 s |

| fixture | 1 worker / cp |
|---|---|
| many small | 0.90 |
| few large | 0.95 |
| scale 10,000 | 0.97 |
| one folder | 1.20 |

| fixture | engine | rsync | cp |
|---|---|---|---|
| few large | 0.10 | 0.20 | 0.30 |

Targets:

- many small, engine ≤ 0.25 × cp: 0.200 (held)
- few large, engine ≤ 0.35 × cp: 0.310 (held)
- scale 10,000, engine ahead of rsync -t: 0.400 × rsync (held)
- one folder, engine ≤ 0.25 × cp: 0.240 (held)
- start with 100,000 saved folders < 2 s: 1.500 s at the slower order (held)

### Where the time goes

Written by hand.

## Licence

Kept.
"""


def fake_results(fixture, contenders, rng):
    results = bench.Results()
    for _ in range(3):
        for name in contenders.names_for(fixture):
            ours = name.startswith(("engine", "window"))
            results.add(name, bench.Measurement(rng.uniform(0.1, 2.0), rng.randint(3000, 9000) if ours else None,
                                                rng.uniform(0.001, 0.05) if name.startswith("window") else None))
    return results


class LaidOver(unittest.TestCase):
    def test_readme_keeps_the_rows_of_fixtures_not_measured(self):
        with tempfile.TemporaryDirectory() as folder:
            readme = os.path.join(folder, "README.md")
            with open(readme, "w") as f:
                f.write(OLD_README)
            bench.write_readme_section(readme, NEW_SECTION, ["few-large", "scale-10k", "one-2g", "one-folder"])
            with open(readme) as f:
                self.assertEqual(f.read(), MERGED_README)

    def test_report_of_some_fixtures_over_a_report_of_all(self):
        """Apart from the lines of when it was measured, the section is what a
        run of every fixture with those figures would have written."""
        rng = random.Random(7)
        contenders = bench.Contenders("build", with_window=True)
        measured = {"many-tiny", "scale-10k", "scale-100k", "three-folders"}

        def section(results, starts):
            return bench.report([(f, results[f.key]) for f in bench.FIXTURES if f.key in results], contenders,
                                starts, 3, "/", 1.0)

        before = {f.key: fake_results(f, contenders, rng) for f in bench.FIXTURES}
        now = {key: fake_results(f, contenders, rng) for f in bench.FIXTURES for key in [f.key] if key in measured}
        starts = {"sorted": 0.5, "shuffled": 0.9}
        merged = bench.merged_section(section(before, {"sorted": 0.6, "shuffled": 1.0}), section(now, starts),
                                      measured)

        def without_dates(text):
            return [block for block in bench.blocks_of(text)
                    if not block[0].startswith((bench.MEASURED, bench.ROWS_OF))]
        self.assertEqual(without_dates(merged), without_dates(section({**before, **now}, starts)))

    def test_date_lines_name_the_rows_they_date(self):
        rows = "| fixture | files |\n|---|---|\n| many small | 1 |\n| few large | 1 |\n| one folder | 1 |"
        cases = [
            # A line of some rows loses those measured again; the line of the rest stays.
            (["Measured A", "Rows of few large, one folder measured C"], {"one-folder"},
             ["Measured A", "Rows of few large measured C", "Rows of one folder measured B"]),
            # Titles with a thousands comma in them.
            (["Rows of scale 10,000, scale 100,000 measured C"], {"scale-100k"},
             ["Rows of scale 10,000 measured C", "Rows of scale 100,000 measured B"]),
            # Every row dated elsewhere: the line of the rest goes, as does an emptied one.
            (["Measured A", "Rows of few large, one folder measured C"], {"many-small", "one-folder"},
             ["Rows of few large measured C", "Rows of many small, one folder measured B"]),
        ]
        for old_lines, measured, expected in cases:
            with self.subTest(old_lines=old_lines, measured=measured):
                old = bench.blocks_of("\n\n".join(old_lines + [rows]))
                self.assertEqual(bench.merged_date_lines(old, "Measured B", measured), expected)


class Turns(unittest.TestCase):
    def test_every_contender_begins_a_round_and_each_round_holds_them_all(self):
        names = ["engine", "cp", "rsync"]
        rounds = [bench.in_turn(names, n) for n in range(4)]
        self.assertEqual([r[0] for r in rounds], ["engine", "cp", "rsync", "engine"])
        for r in rounds:
            self.assertEqual(sorted(r), sorted(names))
        self.assertEqual(bench.in_turn([], 3), [])


if __name__ == "__main__":
    unittest.main()
