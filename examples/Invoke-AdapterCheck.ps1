# Runs adapter_check.exe /v on each computer over WinRM and reports, for each,
# its verdict and the reason, the trace's last line before the digit:
#   clean        every PCI network adapter was examined, none is blacklisted
#   blacklisted  a blacklisted network adapter is present
#   scan failed  the examination did not complete (or the program did not run)
#   .\Invoke-AdapterCheck.ps1 -ComputerName pc01, pc02   # where the MSI installs it; -Path for another
param(
    [Parameter(Mandatory)] [string[]] $ComputerName,
    [string] $Path = 'C:\Program Files\adapter_check\adapter_check.exe'
)
Invoke-Command -ComputerName $ComputerName -ArgumentList $Path -ScriptBlock {
    param($Path)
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
} | Select-Object PSComputerName, Verdict, Reason, ExitCode
