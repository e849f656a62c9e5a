# Runs adapter_check.exe on each computer over WinRM and lists the verdicts:
# 1 means no blacklisted adapter and a complete scan.
#   .\Invoke-AdapterCheck.ps1 -ComputerName pc01, pc02   # where the MSI installs it; -Path for another
param(
    [Parameter(Mandatory)] [string[]] $ComputerName,
    [string] $Path = 'C:\Program Files\adapter_check\adapter_check.exe'
)
Invoke-Command -ComputerName $ComputerName -ArgumentList $Path -ScriptBlock {
    param($Path)
    & $Path | Out-Null
    [pscustomobject]@{ Clean = ($LASTEXITCODE -eq 1); ExitCode = $LASTEXITCODE }
} | Select-Object PSComputerName, Clean, ExitCode
