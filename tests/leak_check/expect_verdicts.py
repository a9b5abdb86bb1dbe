"""Runs ctest over a fixture program's folder and checks each test's verdict, first with no
sanitizer options of the caller's: a skip followed by a leak, or by a leak check that never ran,
fails; a clean skip stays a skip; a planted fault fails. Then the planted faults run again under
each caller's setting of a table, and still fail (scripts/run_test sets what a verdict depends
on after the caller's options).

    expect_verdicts.py CTEST FOLDER address|thread
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as tree

EXPECTED = {
    "address": {
        "SkippingProgram.SkipsAndLeaks": "failed",
        "SkippingProgram.SkipsAndTheLeakCheckCannotRun": "failed",
        "SkippingProgram.SkipsCleanly": "skipped",
        "PlantedFaults.HeapOverflow": "failed",
        "PlantedFaults.SignedOverflow": "failed",
        "PlantedFaults.Leak": "failed",
        "PlantedFaults.EndsBeforeTheSummary": "failed",
    },
    "thread": {
        "PlantedRace.TwoThreadsWriteOneInt": "failed",
    },
}

# Each setting loosens what a caller could: no exit status for a report, the report written to a
# file instead of where run_test reads it, a suppression that matches every fault, no halt, no
# report at all. {scratch} is a folder of this run.
SETTINGS = {
    "address": [
        {},
        {"ASAN_OPTIONS": "exitcode=0"},
        {"UBSAN_OPTIONS": "exitcode=0"},
        {"ASAN_OPTIONS": "log_path={scratch}/asan:exitcode=0",
         "LSAN_OPTIONS": "log_path={scratch}/lsan:exitcode=0"},
        {"UBSAN_OPTIONS": "log_path={scratch}/ubsan:exitcode=0:halt_on_error=0:print_summary=0"},
        {"LSAN_OPTIONS": "suppressions={scratch}/leaks.supp"},
        {"ASAN_OPTIONS": "detect_leaks=0:leak_check_at_exit=0:halt_on_error=0:print_summary=0"},
    ],
    "thread": [
        {},
        {"TSAN_OPTIONS": "exitcode=0"},
        {"TSAN_OPTIONS": "halt_on_error=0:exitcode=0:log_path={scratch}/tsan"},
        {"TSAN_OPTIONS": "report_bugs=0"},
        {"TSAN_OPTIONS": "suppressions={scratch}/races.supp"},
    ],
}
# Suppressions that match every planted leak (each one's stack holds the allocator) and race.
SUPPRESSIONS = {"leaks.supp": "leak:malloc\n", "races.supp": "race:Touch\n"}
CALLER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS")

ctest, folder, sanitizer = sys.argv[1], sys.argv[2], sys.argv[3]
wrong = []
with tempfile.TemporaryDirectory() as scratch:
    for name, text in SUPPRESSIONS.items():
        with open(os.path.join(scratch, name), "w") as suppressions:
            suppressions.write(text)
    for setting in SETTINGS[sanitizer]:
        # The skips' verdicts need no caller's setting; the planted faults are checked under each.
        expected = {name: verdict for name, verdict in EXPECTED[sanitizer].items()
                    if not setting or name.startswith("Planted")}
        environment = {name: value for name, value in os.environ.items()
                       if name not in CALLER_OPTIONS}
        environment.update({name: value.format(scratch=scratch)
                            for name, value in setting.items()})
        report = os.path.join(scratch, "report.xml")
        run = subprocess.run([ctest, "--test-dir", folder, "--output-on-failure", "--parallel",
                              "4", "--output-junit", report]
                             + ([] if not setting else ["--tests-regex", "^Planted"]),
                             stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, env=environment)
        print(f"--- caller's setting: {setting or 'none'}")
        print(run.stdout)
        verdicts = {}
        for case in tree.parse(report).getroot().iter("testcase"):
            status = case.get("status")
            verdicts[case.get("name")] = {"fail": "failed", "run": "passed",
                                          "notrun": "skipped"}.get(status, status)
        wrong += [f"{name} under {setting or 'no setting'}: {verdicts.get(name, 'absent')},"
                  f" expected {verdict}"
                  for name, verdict in expected.items() if verdicts.get(name) != verdict]

for line in wrong:
    print(line)
sys.exit(1 if wrong else 0)
