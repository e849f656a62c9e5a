# Runs adapter_check.exe /v on each computer over WinRM and reports, for each,
# its verdict and the reason, the trace's last line before the digit:
#   clean        every PCI network adapter was examined, none is blacklisted
#   blacklisted  a blacklisted network adapter is present
#   scan failed  the examination did not complete (or the program did not run)
#   unreachable  WinRM could not reach the computer: the reason is its error
# Each computer needs the MSI installed (or the program at -Path) and WinRM
# enabled (Enable-PSRemoting), and the user who runs this the right to use it
# there (an administrator, or a member of Remote Management Users):
#   .\Invoke-AdapterCheck.ps1 -ComputerName pc01, pc02
param(
    [Parameter(Mandatory)] [string[]] $ComputerName,
    # On each computer; by default where the MSI installs it, in its 64-bit Program Files.
    [string] $Path = ''
)
$results = Invoke-Command -ComputerName $ComputerName -ArgumentList $Path -ErrorAction SilentlyContinue `
        -ErrorVariable unreached -ScriptBlock {
    param($Path)
    if (-not $Path) { $Path = Join-Path $env:ProgramW6432 'adapter_check\adapter_check.exe' }
    $lines = @()
    try {
        $lines = @(& $Path /v)
        $status = $LASTEXITCODE
        $reason = if ($lines.Count -ge 2) { $lines[-2] } else { 'no trace' }
    } catch {
        $status = -1
        $reason = $_.Exception.Message
    }
    # 1 means clean: the opposite of the usual convention for exit statuses.
    $verdict = if ($status -eq 1 -and $lines[-1] -eq '1') { 'clean' }
               elseif ($status -eq 0 -and $reason.StartsWith('Blacklisted device (')) { 'blacklisted' }
               else { 'scan failed' }
    [pscustomobject]@{ Verdict = $verdict; Reason = $reason; ExitCode = $status }
}
$results | Select-Object PSComputerName, Verdict, Reason, ExitCode
# Each computer that could not be reached, with WinRM's error.
foreach ($failure in $unreached) {
    $computer = if ($failure.TargetObject) { "$($failure.TargetObject)" } else { $failure.OriginInfo.PSComputerName }
    [pscustomobject]@{ PSComputerName = $computer; Verdict = 'unreachable'; Reason = $failure.Exception.Message; ExitCode = $null }
}
