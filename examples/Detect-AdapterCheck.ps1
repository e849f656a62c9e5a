# An Intune Remediations detection script: runs the installed adapter_check.exe
# with its trace and prints one line, the verdict and the reason (the trace's
# last line before the digit), which Intune shows as the script's output.
# Its exit status is Intune's, not adapter_check's: 0 when the computer is
# clean, 1 ("issue found") when a blacklisted adapter is present or the scan
# did not complete. It needs no remediation script. Group Policy (a scheduled
# task) or ConfigMgr (Run Scripts) can run it as it is. The computer needs the
# MSI installed; the script needs no rights beyond a user's.
# Program Files of 64-bit Windows, where the MSI installs; also when Intune
# runs this in 32-bit PowerShell, whose $env:ProgramFiles is the x86 one.
$exe = Join-Path $env:ProgramW6432 'adapter_check\adapter_check.exe'
$lines = @()
try {
    $lines = @(& $exe /v)
    $status = $LASTEXITCODE
    $reason = if ($lines.Count -ge 2) { $lines[-2] } else { 'no trace' }
} catch {
    $status = -1
    $reason = "$exe could not run: $($_.Exception.Message)"
}
# adapter_check's 1 means clean.
if ($status -eq 1 -and $lines[-1] -eq '1') {
    Write-Output "clean: $reason"
    exit 0
}
if ($status -eq 0 -and $reason.StartsWith('Blacklisted device (')) {
    Write-Output "blacklisted: $reason"
} else {
    Write-Output "scan failed: $reason"
}
exit 1
