.CampaignStatus
.Callsign Ace
.Total 2147483647
.Completed 2147483647
.Branch1 2147483647
.Branch2 -2147483648
.Stage1Wins 2147483647
.Stage1Losses 2147483647
.Stage2Wins 2147483647
.Stage2Losses 2147483647
.Stage3Wins -2147483648
.Stage3Losses 99999999999
.SpecialBranch 2147483647
.EndCampaignStatus
