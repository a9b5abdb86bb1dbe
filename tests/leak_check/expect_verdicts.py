"""Runs ctest over the skipping test program's folder and checks each test's verdict: a skip
followed by a leak, or by a leak check that never ran, fails; a clean skip stays a skip.

    expect_verdicts.py CTEST FOLDER
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as tree

EXPECTED = {
    "SkippingProgram.SkipsAndLeaks": "failed",
    "SkippingProgram.SkipsAndTheLeakCheckCannotRun": "failed",
    "SkippingProgram.SkipsCleanly": "skipped",
}

ctest, folder = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as scratch:
    report = os.path.join(scratch, "report.xml")
    run = subprocess.run([ctest, "--test-dir", folder, "--output-on-failure",
                          "--output-junit", report], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    print(run.stdout)
    verdicts = {}
    for case in tree.parse(report).getroot().iter("testcase"):
        status = case.get("status")
        verdicts[case.get("name")] = {"fail": "failed", "run": "passed",
                                      "notrun": "skipped"}.get(status, status)

wrong = [f"{name}: {verdicts.get(name, 'absent')}, expected {verdict}"
         for name, verdict in EXPECTED.items() if verdicts.get(name) != verdict]
for line in wrong:
    print(line)
sys.exit(1 if wrong else 0)
