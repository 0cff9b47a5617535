.CampaignStatus
.Callsign .Total
.Completed
.MissionSummary
.EndMissionSummary.MissionSummary x Date: a
